/*
 * Builds the message of an exception in narrow and wide form, and turns a caught exception into
 * buffer text. A constructor either hands its text to one of the setters or fills one array itself
 * and converts it into the other, so both forms come from one source. Base constructors run first
 * and write their own text, which the derived body then replaces, so the text that remains belongs
 * to the class thrown. The text lives in fixed arrays inside the object; CatchToBuffer copies the
 * narrow one out or lets an exception travel on.
 */
#include "core/runtime/E_Exception.h"

#include <cstddef>
#include <cstdint>

namespace {

const char NoMessage[] = "E_Exception ERROR! No message";

// Writes the decimal digits of value at text and returns the count.
std::size_t WriteDecimal(char16_t* text, unsigned long value)
{
    // An unsigned 64-bit value has at most 20 digits, so 24 places also leave the caller room for
    // a terminator.
    char16_t digits[24];
    std::size_t n = 0;
    // Digits come out lowest first, so 307 is stored as 7, 0, 3 and reversed below. Testing after
    // the step makes 0 yield one digit instead of none.
    do {
        digits[n++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (std::size_t i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    return n;
}

// Appends text at position used of a message, keeping room for the
// terminator, and always leaves the message terminated.
void Append(char16_t* message, std::size_t& used, const char16_t* text)
{
    // The position carries over from call to call: once it reaches 199, later pieces add nothing.
    // A null text also adds nothing, but the terminator is still written.
    for (; text != nullptr && *text != 0 && used + 1 < E_Exception::MessageSize; ++text)
        message[used++] = *text;
    message[used] = 0;
}

}  // namespace

void E_Exception::SetMessage(const char* text)
{
    VtnString::Strcpy_s(m_Message, MessageSize, text);
    // Converting the stored copy rather than text makes a cut in the narrow form show in the wide
    // form too.
    VtnString::CharToWide_s(m_WideMessage, MessageSize, m_Message);
}

void E_Exception::SetMessage(const char16_t* text)
{
    VtnString::Strcpy_s(m_WideMessage, MessageSize, text);
    VtnString::WideToChar_s(m_Message, MessageSize, m_WideMessage);
}

void E_Exception::SetFileMessage(const char* prefix, const VtnString& file)
{
    VtnString::CharToWide_s(m_WideMessage, MessageSize, prefix);
    // A long name loses its end; the prefix is always kept whole.
    const std::size_t used = VtnString::Length(m_WideMessage);
    // The space passed is what the prefix leaves, terminator included. The 60-character prefix of
    // E_ImpossibleToOpenFile leaves 140 places, so 139 characters of the name fit.
    VtnString::Strcpy_s(m_WideMessage + used, MessageSize - used, file.m_Wide);
    VtnString::WideToChar_s(m_Message, MessageSize, m_WideMessage);
}

E_Exception::E_Exception()
{
    SetMessage("E_Exception ERROR! General exception");
}

E_Exception::E_Exception(const char* text)
{
    SetMessage(text != nullptr ? text : NoMessage);
}

E_Exception::E_Exception(VtnString text)
{
    if (text.m_Wide != nullptr)
        SetMessage(text.m_Wide);
    else
        SetMessage(NoMessage);
}

E_FileError::E_FileError()
{
    SetMessage("E_FileError ERROR! General error while processing a file!");
}

E_FileError::E_FileError(VtnString file)
{
    SetFileMessage("E_FileError ERROR! General error while processing the file : ", file);
}

E_ImpossibleToOpenFile::E_ImpossibleToOpenFile()
{
    SetMessage("E_ImpossibleToOpenFile ERROR! Impossible to open the file!");
}

E_ImpossibleToOpenFile::E_ImpossibleToOpenFile(VtnString file)
{
    SetFileMessage("E_ImpossibleToOpenFile ERROR! Impossible to open the file : ", file);
}

E_PrematureEOF::E_PrematureEOF()
{
    SetMessage("E_PrematureEOF ERROR! Premature end of file!");
}

E_PrematureEOF::E_PrematureEOF(VtnString file)
{
    SetFileMessage("E_PrematureEOF ERROR! Premature end of file while processing :\n", file);
}

E_SyntaxError::E_SyntaxError()
{
    SetMessage("E_SyntaxError ERROR! General syntax error while processing a file!");
}

// Does not go through SetFileMessage because text follows the name. Starting at position 0
// overwrites what the base constructor wrote, and the terminator set by each Append hides any
// older tail.
E_SyntaxError::E_SyntaxError(VtnString file, unsigned long line)
{
    // Filled piece by piece and cut at the message size, so a long name
    // shortens the message instead of overrunning it.
    std::size_t used = 0;
    Append(m_WideMessage, used, u"E_SyntaxError ERROR! Syntax ERROR reading the file : ");
    Append(m_WideMessage, used, file.m_Wide);
    Append(m_WideMessage, used, u"\nat line or record number : ");
    char16_t digits[24];
    digits[WriteDecimal(digits, line)] = 0;
    Append(m_WideMessage, used, digits);
    VtnString::WideToChar_s(m_Message, MessageSize, m_WideMessage);
}

E_UnknownFormat::E_UnknownFormat()
{
    SetMessage("E_UnknownFormat ERROR! Unknown format!");
}

// Takes over the open file: after this constructor the caller must neither use nor close it.
E_UnknownFormat::E_UnknownFormat(VtnString name, FILE* file)
{
    SetFileMessage("E_UnknownFormat ERROR! Unknown or unreadable format while processing the file : ",
                   name);
    if (file != nullptr)
        std::fclose(file);
}

E_VersionFormat::E_VersionFormat()
{
    SetMessage("E_VersionFormat ERROR! The version of your file is more recent\n"
               " than the version of this software!\n You must upgrade your software!");
}

E_PosFile::E_PosFile()
{
    SetMessage("E_PosFile ERROR! Failed to get or set position in a file!");
}

E_Topology::E_Topology()
{
    SetMessage("E_Topology Topological ERROR!");
}

E_ImpossibleMultiline::E_ImpossibleMultiline()
{
    SetMessage("E_ImpossibleMultiline ERROR! Impossible to chain MultiLine!");
}

E_NeighborExist::E_NeighborExist()
{
    SetMessage("E_NeighborExist Topological ERROR! Trying to set a neighbor on a non free edge!");
}

E_NeighborDontExist::E_NeighborDontExist()
{
    SetMessage("E_NeighborDontExist Topological ERROR! Neighbor do not exit!");
}

E_ImpossibleNeighboring::E_ImpossibleNeighboring()
{
    SetMessage("E_ImpossibleNeighboring Topological ERROR! Impossible neighboring;\n"
               " Vertex, edge or triangle number is outside range!");
}

E_TriangleTwiceAroundVtx::E_TriangleTwiceAroundVtx()
{
    SetMessage("E_TriangleTwiceAroundVtx Topological ERROR! The same triangle has\n"
               " been found twice around a vertex!");
}

E_NotReciprocalLink::E_NotReciprocalLink()
{
    SetMessage("E_NotReciprocalLink Topological ERROR! A link between two facets is not reciprocal!");
}

E_EdgeNotFound::E_EdgeNotFound()
{
    SetMessage("E_EdgeNotFound Topological ERROR! Edge does not exist!");
}

E_DeleteOnBadPoly::E_DeleteOnBadPoly()
{
    SetMessage("E_DeleteOnBadPoly Topological ERROR! Trying to delete a facet from another polyhedron!");
}

E_PointNotInFacet::E_PointNotInFacet()
{
    SetMessage("E_PointNotInFacet Topological ERROR! The point is not a vertex of the facet!");
}

// The pointers are only printed as numbers and never followed, so the objects need not be alive; a
// null one prints as 0. The text takes at most 110 characters with two 16-digit addresses, well
// within the message.
E_PointNotInFacet::E_PointNotInFacet(const GVertex1* vertex, const GTriangle1* triangle)
{
    // Full 64-bit addresses: a 32-bit field would show only their low halves.
    std::snprintf(m_Message, MessageSize,
                  "E_PointNotInFacet Topological ERROR! The point %llX is not a vertex of the facet %llX!",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(vertex)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(triangle)));
    VtnString::CharToWide_s(m_WideMessage, MessageSize, m_Message);
}

E_Geometric::E_Geometric()
{
    SetMessage("E_Geometric ERROR! General geometric problem!");
}

E_FlatTriangle::E_FlatTriangle()
{
    SetMessage("E_FlatTriangle ERROR! Flat triangle!");
}

E_AlignedPoints::E_AlignedPoints()
{
    SetMessage("E_AlignedPoints ERROR! The points are aligned!");
}

E_Flat4Points::E_Flat4Points()
{
    SetMessage("E_Flat4Points ERROR! The 4 points are in the same plane!");
}

E_NegativeVolume::E_NegativeVolume()
{
    SetMessage("E_NegativeVolume ERROR! Negative volume!");
}

// Derives from E_Geometric although its text speaks of a polyhedron, so a handler for E_Topology
// does not catch it.
E_FreePoly::E_FreePoly()
{
    SetMessage("E_FreePoly ERROR! Polyhedron do not exist or is free!");
}

E_BadDirectionPoly::E_BadDirectionPoly()
{
    SetMessage("E_BadDirectionPoly ERROR! Inconsistent meshing direction for the Polyhedron!");
}

E_BestPlane::E_BestPlane()
{
    SetMessage("E_BestPlane ERROR! Impossible to compute best plane!");
}

E_Container::E_Container()
{
    SetMessage("E_Container ERROR! ERROR in the container!");
}

E_FreeContainer::E_FreeContainer()
{
    SetMessage("E_FreeContainer ERROR! Free container!");
}

E_NotEnoughMemory::E_NotEnoughMemory()
{
    SetMessage("E_NotEnoughMemory ERROR! Not enough memory!");
}

E_InconsistentValue::E_InconsistentValue()
{
    SetMessage("E_InconsistentValue ERROR! Inconsistent value!");
}

E_ImpossibleOperation::E_ImpossibleOperation()
{
    SetMessage("E_ImpossibleOperation ERROR! Impossible Operation!");
}

E_OperatingSystem::E_OperatingSystem()
{
    SetMessage("E_OperatingSystem ERROR! An exception has been thrown by the operating system!");
}

// An interruption request is an E_Exception like the errors, so code that must treat it apart
// needs its E_Escape handler placed before the general one.
E_Escape::E_Escape()
{
    SetMessage("Escape! An interruption request has been thrown!");
}

E_WaitThread::E_WaitThread()
{
    SetMessage("E_WaitThread ERROR! Impossible to wait for function termination");
}

long E_Exception::CatchToBuffer(char* error)
{
    try {
        // Raises the exception being handled once more so that the handlers below can sort it by
        // type. With no exception in flight, this ends the program through std::terminate.
        throw;
    } catch (E_Exception& e) {
        // Catching by reference and using a bare throw keeps the original object and its derived
        // class, so outer handlers for that class still match.
        if (!error)
            throw;
        VtnString::Strcpy_s(error, MessageSize, e.m_Message);
    } catch (...) {
        if (!error)
            throw E_OperatingSystem();
        // The buffer must hold MessageSize characters, since that is the limit given to the copy
        // whatever its real size. The temporary exception lives until the copy is done.
        VtnString::Strcpy_s(error, MessageSize, E_OperatingSystem().m_Message);
    }
    return 1;
}
