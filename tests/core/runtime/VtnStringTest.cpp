/*
 * Exercises a string that keeps a narrow and a wide buffer side by side, each with its own
 * ownership flag. The cases set one form and read the other, borrow or copy buffers, then join,
 * cut, compare and convert, looking at the public fields directly. A null string, with both
 * pointers null, is kept apart from empty text, and the helpers below turn it into a marker so
 * that a failed comparison does not read a null pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/runtime/VtnString.h"

namespace {

std::u16string Wide(const VtnString& s)
{
    return s.m_Wide != nullptr ? std::u16string(s.m_Wide) : std::u16string(u"<null>");
}

std::string Narrow(const VtnString& s)
{
    return s.m_Char != nullptr ? std::string(s.m_Char) : std::string("<null>");
}

// Holds for text the string owns in both forms; a borrowed buffer has its flag at 0 and fails
// here.
void ExpectText(const VtnString& s, const char* narrow, const char16_t* wide)
{
    EXPECT_EQ(Narrow(s), narrow);
    EXPECT_EQ(Wide(s), wide);
    EXPECT_EQ(s.m_OwnsChar, 1);
    EXPECT_EQ(s.m_OwnsWide, 1);
}

void ExpectNull(const VtnString& s)
{
    EXPECT_EQ(s.m_Char, nullptr);
    EXPECT_EQ(s.m_Wide, nullptr);
    EXPECT_EQ(s.m_OwnsChar, 0);
    EXPECT_EQ(s.m_OwnsWide, 0);
}

}  // namespace

TEST(VtnString, DefaultIsEmptyTextWhileFlagZeroAndNullTextsAreNull)
{
    ExpectText(VtnString(), "", u"");
    ExpectText(VtnString(7), "", u"");
    ExpectNull(VtnString(0));
    ExpectNull(VtnString(static_cast<const char*>(nullptr), 1));
    ExpectNull(VtnString(static_cast<const char16_t*>(nullptr), 1));
}

TEST(VtnString, NarrowingReplacesUnitsAbove255WithFullStop)
{
    const char16_t wide[] = {0x61, 0xE9, 0x4E2D, 0};
    VtnString w(wide, 1);
    ASSERT_NE(w.m_Char, nullptr);
    EXPECT_EQ(std::string(w.m_Char), "a\xE9.");
    EXPECT_EQ(Wide(w), wide);
    // 0x4E2D is lost in the narrow form, so the wide one is needed; in the second string 0xE9 fits
    // in a byte and the answer is 0.
    EXPECT_EQ(w.NeedWide(), 1);

    VtnString n("a\xE9", 1);
    EXPECT_EQ(Wide(n), (std::u16string{0x61, 0xE9}));
    EXPECT_EQ(n.NeedWide(), 0);
}

TEST(VtnString, BorrowedBufferIsKeptAndNeverFreed)
{
    char text[] = "abc";
    {
        VtnString s(text, 0);
        EXPECT_EQ(s.m_Char, text);
        EXPECT_EQ(s.m_OwnsChar, 0);
        EXPECT_EQ(Wide(s), u"abc");
        // Clear drops the wide copy the string made but keeps the borrowed pointer, so the text
        // can still be read through m_Char.
        s.Clear();
        EXPECT_EQ(s.m_Char, text);
        EXPECT_EQ(s.m_Wide, nullptr);
        EXPECT_EQ(s.m_OwnsWide, 0);
    }
    EXPECT_STREQ(text, "abc");

    char16_t wide[] = u"xyz";
    VtnString w(wide, 0);
    EXPECT_EQ(w.m_Wide, wide);
    EXPECT_EQ(w.m_OwnsWide, 0);
    EXPECT_EQ(Narrow(w), "xyz");

    // A copy never borrows: it owns copies of both buffers.
    VtnString copy(w);
    EXPECT_NE(copy.m_Wide, wide);
    ExpectText(copy, "xyz", u"xyz");
}

TEST(VtnString, SettingFromItsOwnBufferReadsItBeforeFreeingIt)
{
    VtnString s("hello", 1);
    s.CharToWide(s.m_Char, 1);
    ExpectText(s, "hello", u"hello");
    s.WideToChar(s.m_Wide, 1);
    ExpectText(s, "hello", u"hello");

    // Told to borrow a buffer it owns, the string keeps owning it.
    char* own = s.m_Char;
    // Giving up ownership here would leave the buffer with nobody to free it.
    s.CharToWide(own, 0);
    EXPECT_EQ(s.m_Char, own);
    EXPECT_EQ(s.m_OwnsChar, 1);
}

TEST(VtnString, SetStringTakesBothFormsWithoutConversion)
{
    VtnString s;
    char16_t wide[] = u"wide";
    // The two texts differ, which shows that neither form is derived from the other.
    s.SetString("narrow", 1, wide, 0);
    EXPECT_EQ(Narrow(s), "narrow");
    EXPECT_EQ(s.m_Wide, wide);
    EXPECT_EQ(s.m_OwnsChar, 1);
    EXPECT_EQ(s.m_OwnsWide, 0);

    // A missing form is converted from the one given; with both missing the string becomes null.
    s.SetString(nullptr, 1, u"only", 1);
    ExpectText(s, "only", u"only");
    s.SetString(nullptr, 1, nullptr, 1);
    ExpectNull(s);
}

TEST(VtnString, MidCutsByUnitsAndGivesEmptyTextOutOfRange)
{
    const VtnString abc("abc", 1);
    // count matters only when withCount is set. With length 3, start 1 and count 10 give "bc", as
    // the count is cut at the end; start 3 or 4 and count -5 give empty text.
    struct Case {
        long start;
        bool withCount;
        long count;
        const char* expected;
    } cases[] = {
        {3, false, 0, ""}, {4, false, 0, ""}, {1, false, 0, "bc"}, {0, false, 0, "abc"},
        {1, true, 10, "bc"}, {0, true, 0, ""}, {1, true, 1, "b"}, {3, true, 1, ""},
        {4, true, 1, ""}, {0, true, -5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " count " << c.count);
        VtnString r = c.withCount ? abc.Mid(c.start, c.count) : abc.Mid(c.start);
        // The temporary string that lends its wide buffer lives until the whole call has finished.
        ExpectText(r, c.expected, VtnString(c.expected, 1).m_Wide);
    }
    ExpectText(VtnString(0).Mid(0, 2), "", u"");

    const char16_t wide[] = {'x', 0x4E2D, 'y', 0};
    VtnString w(wide, 1);
    VtnString mid = w.Mid(1, 1);
    // The unit survives because the wide form is cut itself, not rebuilt from narrow text, where
    // it is a full stop.
    EXPECT_EQ(Wide(mid), (std::u16string{0x4E2D}));
    EXPECT_EQ(Narrow(mid), ".");
}

TEST(VtnString, ReverseFindGivesLastIndexOrMinusOne)
{
    EXPECT_EQ(VtnString("a/b/c", 1).ReverseFind('/'), 3);
    EXPECT_EQ(VtnString("abc", 1).ReverseFind('/'), -1);
    EXPECT_EQ(VtnString(0).ReverseFind('/'), -1);
    const char16_t wide[] = {0x4E2D, 'a', 0x4E2D, 0};
    EXPECT_EQ(VtnString(wide, 1).ReverseFind(0x4E2D), 2);
}

TEST(VtnString, AssignmentAndCopyKeepTextAndNullBuffers)
{
    VtnString s("abc", 1);
    VtnString& alias = s;
    s = alias;
    ExpectText(s, "abc", u"abc");

    VtnString t("other", 1);
    t = VtnString(0);
    ExpectNull(t);
    ExpectNull(VtnString(VtnString(0)));

    VtnString a("a", 1), b(0);
    VtnString::Swap(a, b);
    ExpectNull(a);
    ExpectText(b, "a", u"a");
}

TEST(VtnString, JoiningWithNarrowTextLosesWideOnlyCharacters)
{
    const char16_t wide[] = {'x', 0x4E2D, 0};
    const VtnString s(wide, 1);

    // A narrow operand joins the narrow form, where 0x4E2D is already a full stop, and the wide
    // result is made from that.
    VtnString withNarrow = s + "y";
    EXPECT_EQ(Wide(withNarrow), u"x.y");
    EXPECT_EQ(Narrow(withNarrow), "x.y");

    VtnString withWide = s + u"y";
    EXPECT_EQ(Wide(withWide), (std::u16string{'x', 0x4E2D, 'y'}));
    EXPECT_EQ(Narrow(withWide), "x.y");

    VtnString withString = s + VtnString("y", 1);
    EXPECT_EQ(Wide(withString), (std::u16string{'x', 0x4E2D, 'y'}));
    EXPECT_EQ(Narrow(withString), "x.y");

    EXPECT_TRUE(s + static_cast<const char*>(nullptr) == s);
    EXPECT_TRUE(s + static_cast<const char16_t*>(nullptr) == s);
}

TEST(VtnString, JoiningStringsJoinsEachFormSeparatelyAndTreatsMissingAsEmpty)
{
    VtnString mismatched;
    // Unequal letters would reveal a form rebuilt from the other: narrow N + a gives "Na", wide W
    // + a gives "Wa".
    mismatched.SetString("N", 1, u"W", 1);
    VtnString r = mismatched + VtnString("a", 1);
    ExpectText(r, "Na", u"Wa");
    ExpectText(VtnString(0) + VtnString(0), "", u"");
    ExpectText(VtnString(0) + "z", "z", u"z");

    VtnString acc("a", 1);
    acc += VtnString("b", 1);
    acc += u"c";
    acc += "d";
    ExpectText(acc, "abcd", u"abcd");
}

TEST(VtnString, EqualityComparesBothFormsAndNullOnlyEqualsNull)
{
    EXPECT_TRUE(VtnString("abc", 1) == VtnString(u"abc", 1));
    EXPECT_FALSE(VtnString("abc", 1) == VtnString("abd", 1));
    EXPECT_FALSE(VtnString("ab", 1) == VtnString("abc", 1));
    EXPECT_TRUE(VtnString(0) == VtnString(0));
    EXPECT_FALSE(VtnString(0) == VtnString());

    char16_t wide[] = u"abc";
    VtnString wideOnly(0);
    // m_OwnsWide stays 0, so the destructor leaves this stack array alone.
    wideOnly.m_Wide = wide;  // borrowed, no narrow buffer
    EXPECT_FALSE(wideOnly == VtnString("abc", 1));
    EXPECT_FALSE(VtnString("abc", 1) == wideOnly);
}

TEST(VtnString, BoundedCopiesStopAtSizeMinusOneAndWriteNothingForSizeZero)
{
    char dst[8];
    std::memset(dst, '#', sizeof dst);
    // Size 4 leaves room for three characters and the terminator; the fifth byte must keep its
    // '#'.
    VtnString::Strcpy_s(dst, 4, "abcdef");
    EXPECT_EQ(std::string(dst, 5), std::string("abc\0#", 5));

    std::memset(dst, '#', sizeof dst);
    VtnString::Strcpy_s(dst, 0, "abcdef");
    EXPECT_EQ(dst[0], '#');

    char16_t wdst[8];
    std::fill(std::begin(wdst), std::end(wdst), u'#');
    VtnString::Strcpy_s(wdst, 4, u"abcdef");
    EXPECT_EQ(std::u16string(wdst, 5), std::u16string(u"abc\0#", 5));

    std::fill(std::begin(wdst), std::end(wdst), u'#');
    // The byte 0xE9 widens to 0x00E9, without sign extension.
    VtnString::CharToWide_s(wdst, 3, "\xE9xyz");
    EXPECT_EQ(std::u16string(wdst, 4), std::u16string(u"\u00E9x\0#", 4));

    const char16_t wide[] = {0x4E2D, 'b', 'c', 0};
    std::memset(dst, '#', sizeof dst);
    VtnString::WideToChar_s(dst, 3, wide);
    EXPECT_EQ(std::string(dst, 4), std::string(".b\0#", 4));
    // dst still starts with the full stop of the call before; even a lone terminator would show.
    VtnString::WideToChar_s(dst, 0, wide);
    EXPECT_EQ(dst[0], '.');

    // No size is passed, so the caller must provide room: three characters and a terminator fit in
    // 8.
    VtnString::WideToChar(dst, wide);
    EXPECT_STREQ(dst, ".bc");
    VtnString::CharToWide(wdst, "\xFFq");
    EXPECT_EQ(std::u16string(wdst), u"\u00FFq");
}

TEST(VtnString, StrncpyPadsWithNulsAndLeavesNoTerminatorWhenFull)
{
    char dst[6];
    std::memset(dst, '#', sizeof dst);
    const char16_t wide[] = {'a', 0x4E2D, 0};
    VtnString::Strncpy(dst, wide, 5);
    EXPECT_EQ(std::string(dst, 6), std::string("a.\0\0\0#", 6));

    std::memset(dst, '#', sizeof dst);
    VtnString::Strncpy(dst, u"abcdef", 3);
    // With the three bytes full there is no terminator, so the comparison gives its own length.
    EXPECT_EQ(std::string(dst, 4), "abc#");

    char16_t wdst[6];
    std::fill(std::begin(wdst), std::end(wdst), u'#');
    VtnString::Strncpy(wdst, "a\xE9", 4);
    EXPECT_EQ(std::u16string(wdst, 5), std::u16string(u"a\u00E9\0\0#", 5));
}

TEST(VtnString, Utf8ConversionHandlesSurrogatesAndInvalidBytes)
{
    // 0xD83D and 0xDE00 pair up to 0x10000 + 0xF400 + 0x200 = 0x1F600, four bytes in UTF-8; the
    // lone 0xDC00 becomes the replacement character, EF BF BD.
    const char16_t wide[] = {'a', 0xE9, 0x4E2D, 0xD83D, 0xDE00, 0xDC00, 'z', 0};
    EXPECT_EQ(VtnString(wide, 1).ToUtf8(),
              "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBDz");
    EXPECT_EQ(VtnString("\xE9", 1).ToUtf8(), "\xC3\xA9");
    EXPECT_EQ(VtnString(0).ToUtf8(), "");

    VtnString back = VtnString::FromUtf8("a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80z");
    EXPECT_EQ(Wide(back), (std::u16string{'a', 0xE9, 0x4E2D, 0xD83D, 0xDE00, 'z'}));
    EXPECT_EQ(Narrow(back), "a\xE9...z");  // one byte per UTF-16 unit

    // Lone continuation, overlong form, encoded surrogate, truncated sequence.
    VtnString bad = VtnString::FromUtf8("\x80" "a\xC0\xAF" "b\xED\xA0\x80" "c\xE4\xB8");
    EXPECT_EQ(Wide(bad).find(u'a'), 1u);
    EXPECT_EQ(Wide(bad).back(), 0xFFFD);
    // How many replacement characters an invalid run gives is left open; only stray other units
    // fail.
    for (char16_t u : Wide(bad))
        EXPECT_TRUE(u == 0xFFFD || u == 'a' || u == 'b' || u == 'c');
    ExpectNull(VtnString::FromUtf8(nullptr));
    EXPECT_EQ(VtnString::Length(nullptr), 0u);
    EXPECT_EQ(VtnString::Length(u"abc"), 3u);
}

TEST(VtnString, ObjectsMadeWithNewAreUsable)
{
    std::unique_ptr<VtnString> p(new VtnString("pooled", 1));
    ExpectText(*p, "pooled", u"pooled");
}
