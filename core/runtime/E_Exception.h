#pragma once
// The exception family of the libraries: thrown by value, caught by
// reference. An exception carries only its message, in narrow and in wide
// form, so any catcher can report it without knowing its class. The classes
// have no virtual operations and add no field: every object has one layout.
#include <cstdio>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnString.h"

class GVertex1;
class GTriangle1;

class VTNCORE_API E_Exception {
public:
    enum { MessageSize = 200 };
    char m_Message[MessageSize];       // Latin-1, at most 199 characters
    char16_t m_WideMessage[MessageSize];  // the same text in UTF-16

    E_Exception();
    // A null text gives "E_Exception ERROR! No message".
    E_Exception(const char* text);
    // Only the wide form of the text is used.
    E_Exception(VtnString text);

    // The error-buffer rule of the operations that take a char* buffer, for
    // use inside a catch block only: with a buffer the current exception's
    // text (a foreign exception as E_OperatingSystem's) goes into it, at most
    // 200 characters, and 1 is returned; without one a library exception is
    // raised again and any other becomes E_OperatingSystem.
    static long CatchToBuffer(char* error);

protected:
    // Writes the narrow text into both messages.
    void SetMessage(const char* text);
    // Writes the wide text into both messages.
    void SetMessage(const char16_t* text);
    // Wide prefix followed by the file name, cut to fit the message.
    void SetFileMessage(const char* prefix, const VtnString& file);
};

class VTNCORE_API E_FileError : public E_Exception {
public:
    E_FileError();
    E_FileError(VtnString file);
};

class VTNCORE_API E_ImpossibleToOpenFile : public E_FileError {
public:
    E_ImpossibleToOpenFile();
    E_ImpossibleToOpenFile(VtnString file);
};

class VTNCORE_API E_PrematureEOF : public E_FileError {
public:
    E_PrematureEOF();
    E_PrematureEOF(VtnString file);
};

class VTNCORE_API E_SyntaxError : public E_FileError {
public:
    E_SyntaxError();
    E_SyntaxError(VtnString file, unsigned long line);
};

class VTNCORE_API E_UnknownFormat : public E_FileError {
public:
    E_UnknownFormat();
    // Closes file when it is not null, so a reader can raise this at once.
    E_UnknownFormat(VtnString name, FILE* file);
};

class VTNCORE_API E_VersionFormat : public E_FileError {
public:
    E_VersionFormat();
};

class VTNCORE_API E_PosFile : public E_FileError {
public:
    E_PosFile();
};

class VTNCORE_API E_Topology : public E_Exception {
public:
    E_Topology();
};

class VTNCORE_API E_ImpossibleMultiline : public E_Topology {
public:
    E_ImpossibleMultiline();
};

class VTNCORE_API E_NeighborExist : public E_Topology {
public:
    E_NeighborExist();
};

class VTNCORE_API E_NeighborDontExist : public E_Topology {
public:
    E_NeighborDontExist();
};

class VTNCORE_API E_ImpossibleNeighboring : public E_Topology {
public:
    E_ImpossibleNeighboring();
};

class VTNCORE_API E_TriangleTwiceAroundVtx : public E_Topology {
public:
    E_TriangleTwiceAroundVtx();
};

class VTNCORE_API E_NotReciprocalLink : public E_Topology {
public:
    E_NotReciprocalLink();
};

class VTNCORE_API E_EdgeNotFound : public E_Topology {
public:
    E_EdgeNotFound();
};

class VTNCORE_API E_DeleteOnBadPoly : public E_Topology {
public:
    E_DeleteOnBadPoly();
};

class VTNCORE_API E_PointNotInFacet : public E_Topology {
public:
    E_PointNotInFacet();
    // The message names both addresses in upper-case hexadecimal.
    E_PointNotInFacet(const GVertex1* vertex, const GTriangle1* triangle);
};

class VTNCORE_API E_Geometric : public E_Exception {
public:
    E_Geometric();
};

class VTNCORE_API E_FlatTriangle : public E_Geometric {
public:
    E_FlatTriangle();
};

class VTNCORE_API E_AlignedPoints : public E_Geometric {
public:
    E_AlignedPoints();
};

class VTNCORE_API E_Flat4Points : public E_Geometric {
public:
    E_Flat4Points();
};

class VTNCORE_API E_NegativeVolume : public E_Geometric {
public:
    E_NegativeVolume();
};

class VTNCORE_API E_FreePoly : public E_Geometric {
public:
    E_FreePoly();
};

class VTNCORE_API E_BadDirectionPoly : public E_Geometric {
public:
    E_BadDirectionPoly();
};

class VTNCORE_API E_BestPlane : public E_Geometric {
public:
    E_BestPlane();
};

class VTNCORE_API E_Container : public E_Exception {
public:
    E_Container();
};

class VTNCORE_API E_FreeContainer : public E_Container {
public:
    E_FreeContainer();
};

class VTNCORE_API E_NotEnoughMemory : public E_Exception {
public:
    E_NotEnoughMemory();
};

class VTNCORE_API E_InconsistentValue : public E_Exception {
public:
    E_InconsistentValue();
};

class VTNCORE_API E_ImpossibleOperation : public E_Exception {
public:
    E_ImpossibleOperation();
};

class VTNCORE_API E_OperatingSystem : public E_Exception {
public:
    E_OperatingSystem();
};

class VTNCORE_API E_Escape : public E_Exception {
public:
    E_Escape();
};

class VTNCORE_API E_WaitThread : public E_Exception {
public:
    E_WaitThread();
};
