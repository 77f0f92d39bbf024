/*
 * Fixes the texts of the exception classes and the catch clause that takes each of them. The
 * messages exist in a narrow and a wide form, both cut to 199 characters, and nearly all checks go
 * through ExpectMessage so that the two forms are tested together. CaughtAs and the Raise template
 * turn a class into something a table can hold, throw and sort into its family. The later tests
 * feed null, overlong and non-Latin names to the constructors, and check that the one given an
 * open file closes it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <fcntl.h>

#include "core/runtime/E_Exception.h"

namespace {

// Exception stands for classes that derive from E_Exception but belong to none of the four
// branches; E_NotEnoughMemory, for one, is not a Container error.
enum class Family { Exception, File, Topology, Geometric, Container };

// Which of the family's catch clauses takes the exception.
template <typename Raise>
Family CaughtAs(Raise raise)
{
    try {
        raise();
    } catch (E_FileError&) {
        return Family::File;
    } catch (E_Topology&) {
        return Family::Topology;
    } catch (E_Geometric&) {
        return Family::Geometric;
    } catch (E_Container&) {
        return Family::Container;
    } catch (E_Exception&) {
        // Must stay the last handler. Handlers are tried in order, and the base class would
        // otherwise take the exceptions of all four branches.
        return Family::Exception;
    }
    // The value returned below is also a real family, so this failure is what tells a silent raise
    // from a plain E_Exception.
    ADD_FAILURE() << "nothing was thrown";
    return Family::Exception;
}

void ExpectMessage(const E_Exception& e, const std::string& narrow, const std::u16string& wide)
{
    // Building the strings reads up to the terminating zero, so a message that was cut must still
    // be terminated for these comparisons to hold.
    EXPECT_EQ(std::string(e.m_Message), narrow);
    EXPECT_EQ(std::u16string(e.m_WideMessage), wide);
}

std::u16string Widen(const std::string& s)
{
    std::u16string w;
    // The loop variable is unsigned so that a byte above 127 is not sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9 as with a signed char.
    for (unsigned char c : s)
        w += static_cast<char16_t>(c);
    return w;
}

template <typename E>
void Raise()
{
    // Each instantiation has the same signature, void(), which lets the table below store the
    // classes as plain function pointers.
    throw E();
}

}  // namespace

TEST(E_Exception, EveryClassWritesItsFixedTextAndIsCaughtByItsBranch)
{
    struct Case {
        void (*raise)();
        Family family;
        const char* text;
    } cases[] = {
        {Raise<E_Exception>, Family::Exception, "E_Exception ERROR! General exception"},
        {Raise<E_FileError>, Family::File, "E_FileError ERROR! General error while processing a file!"},
        {Raise<E_ImpossibleToOpenFile>, Family::File, "E_ImpossibleToOpenFile ERROR! Impossible to open the file!"},
        {Raise<E_PrematureEOF>, Family::File, "E_PrematureEOF ERROR! Premature end of file!"},
        {Raise<E_SyntaxError>, Family::File, "E_SyntaxError ERROR! General syntax error while processing a file!"},
        {Raise<E_UnknownFormat>, Family::File, "E_UnknownFormat ERROR! Unknown format!"},
        {Raise<E_VersionFormat>, Family::File,
         "E_VersionFormat ERROR! The version of your file is more recent\n than the version of this software!\n"
         " You must upgrade your software!"},
        {Raise<E_PosFile>, Family::File, "E_PosFile ERROR! Failed to get or set position in a file!"},
        {Raise<E_Topology>, Family::Topology, "E_Topology Topological ERROR!"},
        {Raise<E_ImpossibleMultiline>, Family::Topology, "E_ImpossibleMultiline ERROR! Impossible to chain MultiLine!"},
        {Raise<E_NeighborExist>, Family::Topology,
         "E_NeighborExist Topological ERROR! Trying to set a neighbor on a non free edge!"},
        {Raise<E_NeighborDontExist>, Family::Topology, "E_NeighborDontExist Topological ERROR! Neighbor do not exit!"},
        {Raise<E_ImpossibleNeighboring>, Family::Topology,
         "E_ImpossibleNeighboring Topological ERROR! Impossible neighboring;\n Vertex, edge or triangle number is "
         "outside range!"},
        {Raise<E_TriangleTwiceAroundVtx>, Family::Topology,
         "E_TriangleTwiceAroundVtx Topological ERROR! The same triangle has\n been found twice around a vertex!"},
        {Raise<E_NotReciprocalLink>, Family::Topology,
         "E_NotReciprocalLink Topological ERROR! A link between two facets is not reciprocal!"},
        {Raise<E_EdgeNotFound>, Family::Topology, "E_EdgeNotFound Topological ERROR! Edge does not exist!"},
        {Raise<E_DeleteOnBadPoly>, Family::Topology,
         "E_DeleteOnBadPoly Topological ERROR! Trying to delete a facet from another polyhedron!"},
        {Raise<E_PointNotInFacet>, Family::Topology,
         "E_PointNotInFacet Topological ERROR! The point is not a vertex of the facet!"},
        {Raise<E_Geometric>, Family::Geometric, "E_Geometric ERROR! General geometric problem!"},
        {Raise<E_FlatTriangle>, Family::Geometric, "E_FlatTriangle ERROR! Flat triangle!"},
        {Raise<E_AlignedPoints>, Family::Geometric, "E_AlignedPoints ERROR! The points are aligned!"},
        {Raise<E_Flat4Points>, Family::Geometric, "E_Flat4Points ERROR! The 4 points are in the same plane!"},
        {Raise<E_NegativeVolume>, Family::Geometric, "E_NegativeVolume ERROR! Negative volume!"},
        {Raise<E_FreePoly>, Family::Geometric, "E_FreePoly ERROR! Polyhedron do not exist or is free!"},
        {Raise<E_BadDirectionPoly>, Family::Geometric,
         "E_BadDirectionPoly ERROR! Inconsistent meshing direction for the Polyhedron!"},
        {Raise<E_BestPlane>, Family::Geometric, "E_BestPlane ERROR! Impossible to compute best plane!"},
        {Raise<E_Container>, Family::Container, "E_Container ERROR! ERROR in the container!"},
        {Raise<E_FreeContainer>, Family::Container, "E_FreeContainer ERROR! Free container!"},
        {Raise<E_NotEnoughMemory>, Family::Exception, "E_NotEnoughMemory ERROR! Not enough memory!"},
        {Raise<E_InconsistentValue>, Family::Exception, "E_InconsistentValue ERROR! Inconsistent value!"},
        {Raise<E_ImpossibleOperation>, Family::Exception, "E_ImpossibleOperation ERROR! Impossible Operation!"},
        {Raise<E_OperatingSystem>, Family::Exception,
         "E_OperatingSystem ERROR! An exception has been thrown by the operating system!"},
        {Raise<E_Escape>, Family::Exception, "Escape! An interruption request has been thrown!"},
        {Raise<E_WaitThread>, Family::Exception, "E_WaitThread ERROR! Impossible to wait for function termination"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each class is raised twice, here for its branch and again below for its text, because
        // CaughtAs hands back the family and not the object.
        EXPECT_EQ(CaughtAs(c.raise), c.family);
        try {
            c.raise();
        } catch (const E_Exception& e) {
            ExpectMessage(e, c.text, Widen(c.text));
        }
    }
}

TEST(E_Exception, FileNameConstructorsAreCaughtAsFileErrors)
{
    EXPECT_EQ(CaughtAs([] { throw E_ImpossibleToOpenFile(VtnString("f", 1)); }), Family::File);
    EXPECT_EQ(CaughtAs([] { throw E_PrematureEOF(VtnString("f", 1)); }), Family::File);
    // The null file says that there is nothing to close.
    EXPECT_EQ(CaughtAs([] { throw E_UnknownFormat(VtnString("f", 1), nullptr); }), Family::File);
    EXPECT_EQ(CaughtAs([] { throw E_SyntaxError(VtnString("f", 1), 1); }), Family::File);
}

TEST(E_Exception, MissingTextGivesNoMessageAndOnlyTheWideFormIsUsed)
{
    const char* noMessage = "E_Exception ERROR! No message";
    // The cast picks the const char* constructor; a bare nullptr does not say which overload is
    // meant.
    ExpectMessage(E_Exception(static_cast<const char*>(nullptr)), noMessage, Widen(noMessage));
    ExpectMessage(E_Exception(VtnString(0)), noMessage, Widen(noMessage));

    ExpectMessage(E_Exception("plain text"), "plain text", u"plain text");

    VtnString mismatched;
    // The two forms disagree on purpose. The result shows that the narrow text is rebuilt from the
    // wide one: "narrow" is dropped, and the character outside Latin-1 becomes a full stop.
    mismatched.SetString("narrow", 1, u"wide \u4E2D", 1);
    ExpectMessage(E_Exception(mismatched), "wide .", u"wide \u4E2D");
}

TEST(E_Exception, LongTextsAreCutTo199Characters)
{
    const std::string longText(300, 'x');
    // The cut is checked through both constructors, since a raw char pointer and a VtnString enter
    // by different overloads.
    E_Exception fromChar(longText.c_str());
    EXPECT_EQ(std::string(fromChar.m_Message), longText.substr(0, 199));
    EXPECT_EQ(std::u16string(fromChar.m_WideMessage), Widen(longText.substr(0, 199)));

    E_Exception fromString{VtnString(longText.c_str(), 1)};
    EXPECT_EQ(std::string(fromString.m_Message).size(), 199u);
}

TEST(E_Exception, LongFileNameKeepsThePrefixAndLosesItsEnd)
{
    std::string name;
    // The letters cycle, so a name copied from the wrong offset would differ; a run of one letter
    // would hide that.
    for (int i = 0; i < 300; ++i)
        name += static_cast<char>('a' + i % 26);
    E_ImpossibleToOpenFile e{VtnString(name.c_str(), 1)};
    const std::string prefix = "E_ImpossibleToOpenFile ERROR! Impossible to open the file : ";
    ASSERT_EQ(prefix.size(), 60u);
    // The prefix takes 60 of the 199 characters, which leaves 199 - 60 = 139 for the name.
    const std::string expected = prefix + name.substr(0, 139);
    ExpectMessage(e, expected, Widen(expected));
    EXPECT_EQ(std::u16string(e.m_WideMessage).size(), 199u);
}

TEST(E_Exception, FileNameConstructorsWriteTheirPrefixBeforeTheName)
{
    struct Case {
        // Holding the base by value slices the derived objects. That is enough here, because the
        // text is written during construction and read through members of E_Exception.
        E_Exception e;
        const char* expected;
    } cases[] = {
        {E_FileError(VtnString("C:/a.stl", 1)),
         "E_FileError ERROR! General error while processing the file : C:/a.stl"},
        {E_ImpossibleToOpenFile(VtnString("C:/a.stl", 1)),
         "E_ImpossibleToOpenFile ERROR! Impossible to open the file : C:/a.stl"},
        {E_PrematureEOF(VtnString("C:/a.stl", 1)),
         "E_PrematureEOF ERROR! Premature end of file while processing :\nC:/a.stl"},
        {E_UnknownFormat(VtnString("C:/a.stl", 1), nullptr),
         "E_UnknownFormat ERROR! Unknown or unreadable format while processing the file : C:/a.stl"},
        {E_SyntaxError(VtnString("C:/a.stl", 1), 12),
         "E_SyntaxError ERROR! Syntax ERROR reading the file : C:/a.stl\nat line or record number : 12"},
        {E_FileError(VtnString(0)), "E_FileError ERROR! General error while processing the file : "},
    };
    // The last row has no name to show and still keeps its whole prefix, unlike E_Exception
    // itself, which then falls back to its "No message" text.
    for (const Case& c : cases)
        ExpectMessage(c.e, c.expected, Widen(c.expected));
}

TEST(E_Exception, NameOutsideLatin1StaysInWideMessageAndIsAFullStopInNarrow)
{
    // One wide character gives one full stop, so the narrow name keeps its length and the text
    // after it keeps its place.
    E_PrematureEOF e{VtnString(u"x\u4E2Dy.stl", 1)};
    ExpectMessage(e, "E_PrematureEOF ERROR! Premature end of file while processing :\nx.y.stl",
                  u"E_PrematureEOF ERROR! Premature end of file while processing :\nx\u4E2Dy.stl");

    // Here text follows the name as well, so the record number has to appear in both forms behind
    // the replaced character.
    E_SyntaxError s{VtnString(u"\u4E2D", 1), 7};
    EXPECT_EQ(std::u16string(s.m_WideMessage),
              u"E_SyntaxError ERROR! Syntax ERROR reading the file : \u4E2D\nat line or record number : 7");
    EXPECT_EQ(std::string(s.m_Message),
              "E_SyntaxError ERROR! Syntax ERROR reading the file : .\nat line or record number : 7");
}

TEST(E_Exception, SyntaxErrorWithLongNameIsCutWithoutOverrun)
{
    const std::string name(400, 'n');
    // The worst case for length: a name longer than the whole message and a ten-digit record
    // number behind it.
    E_SyntaxError e{VtnString(name.c_str(), 1), 4294967295ul};
    const std::string prefix = "E_SyntaxError ERROR! Syntax ERROR reading the file : ";
    // The prefix has 53 characters, so 146 of the 400 letters fit and nothing is left for the
    // record number; the cut applies to the whole text, not to the name alone.
    const std::string expected = prefix + name.substr(0, 199 - prefix.size());
    ExpectMessage(e, expected, Widen(expected));
}

TEST(E_Exception, UnknownFormatClosesTheGivenFile)
{
    // A pipe gives a real descriptor without leaving a file on disk.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    FILE* f = fdopen(fds[1], "w");
    ASSERT_NE(f, nullptr);
    // From here on f belongs to the exception's constructor, which closes it; the test must
    // neither use nor close it again.
    E_UnknownFormat e(VtnString("p.xyz", 1), f);
    // Cleared first, so that EBADF can only come from the fcntl call, which fails on a closed
    // descriptor.
    errno = 0;
    EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    // Only the read end is left to close, as the write end went with f.
    close(fds[0]);
}

TEST(E_Exception, PointNotInFacetShowsBothFullAddressesInUpperCaseHex)
{
    // Made-up addresses with no object behind them, usable because the message needs just the
    // pointer values. The first needs more than 32 bits, so a shortened print would show ABCDEF12;
    // the second shows that no leading zeros or 0x are added.
    const auto* vertex = reinterpret_cast<const GVertex1*>(std::uintptr_t{0x7FFDABCDEF12});
    const auto* triangle = reinterpret_cast<const GTriangle1*>(std::uintptr_t{0xA0});
    E_PointNotInFacet e(vertex, triangle);
    const std::string expected =
        "E_PointNotInFacet Topological ERROR! The point 7FFDABCDEF12 is not a vertex of the facet A0!";
    ExpectMessage(e, expected, Widen(expected));
}
