#pragma once
// DlgPointBlocExt: a measurement block that may add, in its detail area, an
// icon, a comment and a picture, and keeps its expansion in a settings
// section of its own. The report's eight plain block classes differ only in
// these (Kinds below), so one class serves them all.
#include <string>

#include "scene/annotation/DlgPointBloc.h"
#include "scene/document/CIniFile.h"

class VTNDCOMP_API DlgPointBlocExt : public DlgPointBloc, public CIniFile {
public:
    enum Kind { Coor, AngPlane, AngSeg, DistPtPl, DistPtSeg, SegPl, SegSeg, PlPl };
    struct Look {
        const char16_t* section;
        int icon;     // bitmap id, 0 none (250: 11 x 22, 256: 11 x 11)
        int comment;  // string id, 0 none
        int picture;  // bitmap id, 0 none (72 x 38)
    };
    static const Look& LookOf(Kind kind);

    DlgPointBlocExt(DlgPoint* owner, const std::u16string& title, const std::u16string& detail, Kind kind);

    void GetDetailOrigin(int* xy) override;

    const Kind m_Kind;
    int m_IconId = 0, m_CommentId = 0, m_PictureId = 0;

protected:
    void SaveExpand(int mode) override;
};
