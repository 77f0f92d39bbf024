#pragma once
// Preference: the application preferences, and PrefGlobal, the one instance
// the library and the program read and change directly. Persistent fields
// live in the section "Preferences" of the settings (CIniFile), each under a
// "PREF_" key; the fields marked "in memory" are neither loaded nor saved.
// Colours are COLORREF words (0x00BBGGRR).
#include <cstdint>

#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"

class CIniFile;

struct VTNDCOMP_API Preference {
    Preference();
    Preference(const Preference& other);
    // The target's accessor goes; the accessor is never copied.
    Preference& operator=(const Preference& other);
    virtual ~Preference();

    // Creates the accessor of "Preferences" when there is none, then reads
    // every persistent field, the current value as default.
    void Load();
    // Writes every persistent field; nothing without an accessor.
    void Save();

    int32_t m_DispNbPtCloudStatic;      // "PREF_DispNbPtCloudStatic"
    int32_t m_DispNbPtCloudDyn;         // "PREF_DispNbPtCloudDyn"
    int32_t m_DispNbPtClean;            // in memory
    int32_t m_DispNbPtPatch;            // in memory
    int32_t m_DispNbPtPatchLight;       // in memory
    uint32_t m_ColorBackground;         // "PREF_ColorBackground"
    uint32_t m_ColorBackground2;        // "PREF_ColorBackground2"
    int32_t m_BackgroundType;           // "PREF_BackgroundType"
    uint32_t m_ColorTriangulation;      // "PREF_ColorTriangulation"
    uint32_t m_ColorSetOfPoints;        // "PREF_ColorSetOfPoints"
    uint32_t m_ColorSections;           // "PREF_ColorSections"
    uint32_t m_ColorPatch;              // in memory
    uint32_t m_ColorPatch2;             // in memory
    uint32_t m_ColorLiveData;           // in memory
    int32_t m_RepresType;               // "PREF_RepresType"
    int32_t m_LengthUnit;               // in memory: IGES unit code of the document
    uint32_t m_ColorPPoint;             // "PREF_ColorPPoint"
    int32_t m_SizePPoint;               // "PREF_SizePPoint"
    uint32_t m_ColorCleanRemoved;       // in memory
    int32_t m_CleanColorMode;           // in memory
    int32_t m_CleanPointSize;           // in memory
    int32_t m_CleanResultPointSize;     // in memory
    int32_t m_SizeSetOfPoints;          // "PREF_SizeSetOfPoints"
    uint32_t m_ColorSelectedEntity;     // "PREF_ColorSelectedEntity"
    uint32_t m_ColorMultiLine;          // "PREF_ColorMultiLine"
    uint32_t m_ColorSurf;               // "PREF_ColorSurf"
    uint32_t m_ColorSurfFree;           // "PREF_ColorSurfFree"
    uint32_t m_ColorSurfUnFree;         // "PREF_ColorSurfUnFree"
    uint32_t m_ColorSurfUIso;           // "PREF_ColorSurfUIso"
    uint32_t m_ColorSurfVIso;           // "PREF_ColorSurfVIso"
    uint32_t m_ColorCADCurve;           // in memory
    uint32_t m_ColorCADSurface;         // in memory
    int32_t m_HeightFont;               // "PREF_HeightFont"
    int32_t m_Backup;                   // "PREF_Backup"
    int32_t m_DispNbTriDyn;             // "PREF_DispNbTriDyn"
    int32_t m_LabelAdjustSize;          // "PREF_LabelAdjustSize"
    int32_t m_LabelType;                // "PREF_LabelType"
    uint32_t m_LabelColorDark;          // "PREF_LabelColorDark"
    uint32_t m_LabelColorClear;         // "PREF_LabelColorClear"
    int32_t m_LabelBackType;            // "PREF_LabelBackType"
    uint32_t m_LabelBackColDark;        // "PREF_LabelBackColDark" (top byte 0x80 kept)
    uint32_t m_LabelBackColClear;       // "PREF_LabelBackColClear"
    int32_t m_Animation;                // "PREF_Animation"
    int32_t m_CsvFormat;                // "PREF_CsvFormat"
    int32_t m_Language;                 // "PREF_Language" (also in the settings file)
    int32_t m_SaveTrash;                // "PREF_SaveTrash"
    int32_t m_NumberArrowOnMultiline;   // "PREF_NumberArrowOnMultiline"
    int32_t m_MaxRAMForTextures;        // "PREF_MaxRAMForTextures"
    int32_t m_CADPointSize;             // in memory
    uint32_t m_ColorCADShell;           // in memory
    uint32_t m_ColorCADWire;            // in memory
    int32_t m_SaveCADDiscretization;    // "PREF_SaveCADDiscretization"
    int32_t m_NbCADUIso;                // "PREF_NbCADUIso"
    int32_t m_NbCADVIso;                // "PREF_NbCADVIso"
    double m_CloudNormalParam;          // in memory
    double m_DefaultMlineWidth;         // "PREF_DefaultMlineWidth"
    double m_RestrictionLineWidth;      // "PREF_RestrictionLineWidth"
    double m_CADLineWidth;              // in memory
    double m_DefaultCADCurveDeviation;  // "PREF_DefaultCADCurveDeviation"
    double m_DefaultCADSurfaceDeviation;  // "PREF_DefaultCADSurfaceDeviation"
    VtnString m_TextureFilename;        // "PREF_TextureFilename"
    CIniFile* m_Accessor;               // owned; made by the first Load

private:
    void CopyFields(const Preference& other);
};

extern VTNDCOMP_API Preference PrefGlobal;
