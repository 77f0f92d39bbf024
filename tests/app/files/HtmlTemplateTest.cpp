// The HTML template engine: placeholders read across line breaks and page
// numbers normalised, filling (values, page spans, the 3D view picture and
// the sources under a folder), the user's values and learned date words,
// character sets read and written back, template bodies, and the built-in
// resources (the banner is a real JPEG of its size).
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "app/files/HtmlTemplate.h"
#include "app/files/ReportResources.h"
#include "platform/imagekit/VtnImage.h"
#include "tests/app/files/ReportFixture.h"

namespace {

class HtmlTemplate : public ReportFixture {};

TEST_F(HtmlTemplate, ReadJoinsWrappedPlaceholdersAndNormalisesPageNumbers)
{
    const std::string path = m_Dir + "/t.htm";
    Write(path,
          "<html><head><meta charset=utf-8></head><body>\n"
          "|?Customer\r\n\t\t??| and |?%A %d\n   %B %Y?| page |?page?| of |?totpage?| / |?TotPage?|\n"
          "|?|x and |??| and |?Customer ??|\n</body></html>");
    std::string text;
    std::vector<std::string> list;
    ASSERT_EQ(ReadHtmlTemplate(path, text, &list), 0);
    EXPECT_NE(text.find("|?Customer ??| and |?%A %d %B %Y?| page |?Page?| of |?PageTot?| / |?PageTot?|\n"),
              std::string::npos)
        << text;
    // Outside placeholders line breaks stay.
    EXPECT_NE(text.find("<body>\n"), std::string::npos);
    const std::vector<std::string> expected = {"|?Customer ??|", "|?%A %d %B %Y?|", "|??|", "|?Customer ??|"};
    EXPECT_EQ(list, expected);

    // Sorted, repeated ones dropped; the date is today's, not a stored value.
    std::vector<std::string> values;
    // Both vectors change: the list is sorted and thinned out in place, and the values are laid
    // out to match it index by index. The four entries become three, with the date first because
    // '%' sorts before '?' and the letters.
    LoadPlaceholderValues(list, values);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "|?%A %d %B %Y?|");
    char today[128];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The expected text uses the same directives as the placeholder, so the day and month names
    // come out in the same language.
    std::strftime(today, sizeof today, "%A %d %B %Y", &local);
    EXPECT_EQ(values[0], today);

    // A missing file: the error's text, result 1.
    Script().AnswerMessageBox(IDOK, "E_ImpossibleToOpenFile");
    EXPECT_EQ(ReadHtmlTemplate(m_Dir + "/missing.htm", text, &list), 1);
}

TEST_F(HtmlTemplate, FillTakesValuesPagesAndThePicture)
{
    // Names and values are paired by index. The "&" in the first value goes into the page as it
    // is, not turned into an HTML entity.
    const std::vector<std::string> names = {"|?Customer ??|", "|?Product name?|"};
    const std::vector<std::string> values = {"ACME & Co", ""};
    const std::string text = "<p>|?Customer ??| |?Product name?| |?Page?|/|?PageTot?|</p>"
                             "<IMG src=\"Template3DView.gif\" width=\"705\" height=\"1000\">"
                             "<img src=\"./logo.jpg\"><img src=\"../x.jpg\"><img src=\"http://h/y.png\">"
                             "<img src=\"c:\\z.jpg\"><>< ><b";
    std::string page;
    // Starting from -1 shows that the call sets both sizes itself, to 0 when there is no picture.
    int h = -1, w = -1;
    FillHtmlTemplate(page, text, &names, &values, "", "", h, w);
    // No folder and no picture: only the texts change; an empty value keeps
    // its placeholder.
    EXPECT_EQ(page, "<p>ACME & Co |?Product name?| <SPAN class=hfPage></SPAN>/<SPAN class=hfPageTotal></SPAN></p>" +
                        text.substr(text.find("<IMG")));
    EXPECT_EQ(h, 0);
    EXPECT_EQ(w, 0);

    // With a folder and a picture given, the source Template3DView.gif is replaced by the
    // picture's path and the sizes are taken from that tag's attributes. No names or values are
    // needed for this.
    FillHtmlTemplate(page, text, nullptr, nullptr, "D:\\tpl", "C:\\t\\p.jpg", h, w);
    EXPECT_EQ(h, 1000);
    EXPECT_EQ(w, 705);
    EXPECT_NE(page.find("<IMG src=\"C:\\t\\p.jpg\" width=\"705\" height=\"1000\">"), std::string::npos) << page;
    // For a relative source the folder is put in front: "./logo.jpg" loses its "./" and "../x.jpg"
    // keeps its dots. Sources with a scheme or a drive letter stay as they are.
    EXPECT_NE(page.find("<img src=\"D:\\tpl/logo.jpg\">"), std::string::npos);
    EXPECT_NE(page.find("<img src=\"D:\\tpl/../x.jpg\">"), std::string::npos);
    EXPECT_NE(page.find("<img src=\"http://h/y.png\">"), std::string::npos);
    EXPECT_NE(page.find("<img src=\"c:\\z.jpg\">"), std::string::npos);
    // Tags with no word, and an unterminated one at the end, are dropped.
    const std::string last = "<img src=\"c:\\z.jpg\">";
    // The last image tag must now end the page, so everything that followed it in the template is
    // gone.
    EXPECT_EQ(page.substr(page.size() - last.size()), last);
    EXPECT_EQ(page.find("<>"), std::string::npos);
    EXPECT_EQ(page.find("< >"), std::string::npos);
    EXPECT_EQ(page.find("<b"), std::string::npos);

    // A folder without a picture path leaves the sources alone.
    FillHtmlTemplate(page, "<img src=\"./logo.jpg\">", nullptr, nullptr, "D:\\tpl", "", h, w);
    EXPECT_EQ(page, "<img src=\"./logo.jpg\">");
}

TEST_F(HtmlTemplate, ValuesAndLearnedDateWordsLiveInTheSettings)
{
    // Case differs: both kept; the identical repeat goes.
    std::vector<std::string> list = {"|?Customer?|", "|?customer?|", "|?Order?|", "|?Customer?|", "|?%Y-%m %B?|"};
    std::vector<std::string> values;
    LoadPlaceholderValues(list, values);
    // The sort ignores case, which puts "customer" before "Order", but repeats are compared
    // exactly, so both spellings of the customer stay.
    EXPECT_EQ(list, (std::vector<std::string>{"|?%Y-%m %B?|", "|?Customer?|", "|?customer?|", "|?Order?|"}));

    // (The settings store keys without regard to case: the two customers
    // share one value there.)
    list = {"|?Customer?|", "|?Order?|", "|?%Y-%m %B?|"};
    LoadPlaceholderValues(list, values);
    std::vector<std::string> month;
    // The date value has two words, the numbers first and the month name second, so a test can
    // change one and leave the other.
    SplitWords(values[0], month);
    ASSERT_EQ(month.size(), 2u);
    const std::vector<std::string> edited = {month[0] + " Mois", "Ostrandel & Co", "A-17"};
    // The values go in as they were proposed and come out as edited. A date is not stored whole:
    // its numbers still match the clock, so just the changed month word is remembered.
    SavePlaceholderValues(list, values, edited);
    EXPECT_EQ(values, edited);
    // Loading may reorder the list it is given, so a copy is passed and the original stays paired
    // with the edited values.
    std::vector<std::string> again = list, reread;
    LoadPlaceholderValues(again, reread);
    EXPECT_EQ(reread, edited);  // the month name is learned, the numbers follow the clock

    // Changed numbers learn nothing.
    std::vector<std::string> proposed = reread, changed = edited;
    // Here the numbers differ from today's, so "Other" cannot be matched to the month; the next
    // load still gives the word learned before.
    changed[0] = "1999-01 Other";
    SavePlaceholderValues(again, proposed, changed);
    LoadPlaceholderValues(again, reread);
    EXPECT_EQ(reread[0], month[0] + " Mois");
}

TEST_F(HtmlTemplate, CharsetsAreReadAndWrittenBack)
{
    // Each row gives the bytes on disk, the text as read and the bytes expected after filling. The
    // charset comes from the meta tag or the leading mark; the UTF-8 mark is not written back, the
    // UTF-16 one is. The UTF-16 strings need explicit lengths because they contain zero bytes: the
    // mark takes 2 bytes and 9 characters take 18, so 20, and after filling 2 + 6 * 2 = 14.
    const struct {
        const char* name;
        std::string bytes;
        std::string text;  // UTF-8 as read
        std::string written;
    } cases[] = {
        {"latin1", "<meta charset=\"iso-8859-1\"><body>caf\xE9 |?x?|</body>",
         "<meta charset=\"iso-8859-1\"><body>caf\xC3\xA9 |?x?|</body>",
         "<meta charset=\"iso-8859-1\"><body>caf\xE9 V\xE9</body>"},
        {"utf8bom", "\xEF\xBB\xBF<body>caf\xC3\xA9 |?x?|</body>", "<body>caf\xC3\xA9 |?x?|</body>",
         "<body>caf\xC3\xA9 V\xC3\xA9</body>"},
        {"utf16", std::string("\xFF\xFE<\0b\0>\0\xE9\0|\0?\0x\0?\0|\0", 20), "<b>\xC3\xA9|?x?|",
         std::string("\xFF\xFE<\0b\0>\0\xE9\0V\0\xE9\0", 14)},
    };
    for (const auto& c : cases) {
        const std::string path = m_Dir + "/" + c.name + ".htm";
        Write(path, c.bytes);
        std::string text;
        ASSERT_EQ(ReadHtmlTemplate(path, text), 0) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        // The value is given in UTF-8 and has to come out in the file's own charset: its accented
        // letter is one byte in the latin1 file and two in the others.
        const std::vector<std::string> names = {"|?x?|"}, values = {"V\xC3\xA9"};
        int h = 0, w = 0;
        // The filled page goes to the path it was read from, which is possible because the
        // template is already held in text.
        ASSERT_EQ(WriteHtmlTemplate(path, text, &names, &values, "", "", h, w), 0);
        EXPECT_EQ(Read(path), c.written) << c.name;
    }
    int h = 0, w = 0;
    // The folder is not created on the way: a path that cannot be opened gives the result 1.
    EXPECT_EQ(WriteHtmlTemplate(m_Dir + "/no/such/folder/x.htm", "x", nullptr, nullptr, "", "", h, w), 1);
}

TEST_F(HtmlTemplate, BodiesDatesAndWords)
{
    // Tag names match in any case and a page without a head is accepted. The result is 1 when a
    // head is opened but not closed before the body, and 2 when there is no body or its end tag is
    // absent. Line breaks inside the body are kept.
    const struct {
        const char* text;
        int result;
        const char* body;
    } bodies[] = {
        {"<html><head><title>t</title></head><body>B</body></html>", 0, "B"},
        {"<HTML><BODY>\nB</BODY>", 0, "\nB"},
        {"<Body>B</Body>", 0, "B"},
        {"<head><body>B</body>", 1, ""},
        {"<head></head><p>B</p>", 2, ""},
        {"<body>B", 2, ""},
    };
    for (const auto& b : bodies) {
        std::string body;
        EXPECT_EQ(HtmlTemplateBody(b.text, body), b.result) << b.text;
        // The body is compared on success only.
        if (b.result == 0) {
            EXPECT_EQ(body, b.body) << b.text;
        }
    }
    // A date needs a known directive and the closing "?|"; the opening "|?" is not required, as
    // "x%Y?|" shows. A flag as in "%#d" is accepted, while "%q" and a percent sign with no letter
    // after it are not.
    const struct {
        const char* text;
        bool date;
    } dates[] = {{"|?%A %d?|", true}, {"|?%#d?|", true}, {"|?100 %?|", false}, {"|?%q?|", false},
                 {"%d", false}, {"x%Y?|", true}, {"|?Your name?|", false}};
    for (const auto& d : dates)
        EXPECT_EQ(IsDateFormat(d.text), d.date) << d.text;
    std::vector<std::string> words;
    // Spaces, tabs and line ends all separate words, and a run of them counts as one separator, so
    // no empty words appear at the ends or in between.
    SplitWords(" a\tb\r\n\nc  ", words);
    EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(HtmlTemplate, BuiltInResourcesAreWrittenByteForByte)
{
    const std::string banner = m_Dir + "/banner.jpg";
    ASSERT_EQ(ExtractResourceToFile("BANNER.JPG", "Picture", "BANNER.JPG resource", banner), 0);
    // Decoding the written file checks more than its presence: the format and both sizes must
    // agree with the constants that go with the banner.
    VtnImage image;
    ASSERT_TRUE(image.Load(banner));
    EXPECT_EQ(image.GetFormat(), VtnImageFormat::Jpeg);
    EXPECT_EQ(image.GetWidth(), ReportResources::kBannerWidth);
    EXPECT_EQ(image.GetHeight(), ReportResources::kBannerHeight);

    for (const char* name : {"Header1.htm", "Header2.htm", "Footer1.htm", "Footer2.htm"}) {
        const std::string path = m_Dir + "/" + name;
        ASSERT_EQ(ExtractResourceToFile(name, kResourceHtml, name, path), 0) << name;
        const std::string bytes = Read(path);
        // The HTML resources begin with the UTF-8 mark, which the template reader uses to choose
        // the charset.
        EXPECT_EQ(bytes.rfind("\xEF\xBB\xBF", 0), 0u) << name;
        std::string text, body;
        std::vector<std::string> list;
        ASSERT_EQ(ReadHtmlTemplate(path, text, &list), 0);
        // A built-in header or footer must also work as a template: it needs a complete body and
        // at least one placeholder to fill.
        EXPECT_EQ(HtmlTemplateBody(text, body), 0) << name;
        EXPECT_FALSE(list.empty()) << name;
    }
    Script().AnswerMessageBox(IDOK, "Nothing.htm resource");
    // An unknown name gives 1 and a message with the description passed as third argument. In the
    // case after it the resource exists but the target cannot be written, and the message speaks
    // of the path.
    EXPECT_EQ(ExtractResourceToFile("Nothing.htm", kResourceHtml, "Nothing.htm resource", m_Dir + "/n.htm"), 1);
    Script().AnswerMessageBox(IDOK, "/no/such/folder");
    EXPECT_EQ(ExtractResourceToFile("BANNER.JPG", "Picture", "BANNER.JPG resource", m_Dir + "/no/such/folder/b.jpg"),
              1);
}

}  // namespace
