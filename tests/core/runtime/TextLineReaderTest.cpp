/*
 * Checks a line reader that works through a file window by window against a plain splitter that
 * sees the whole string at once and so has no window edges to handle. Text goes to a temporary
 * file, comes back through the reader, and is compared by line, count, position and block. Further
 * tests cover seeking, access to the whole text, and files that shrink, grow or cannot be opened.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/TextLineReader.h"
#include "support/TempFolderEnvTest.h"

namespace {

// Lines as the format defines them: ends CR LF, LF or CR; a last line
// without an end counts when it is not empty.
std::vector<std::string> ExpectedLines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            line.push_back(c);
            continue;
        }
        // Takes the LF of a CR LF along with the CR, so "a\r\n\r\n" gives "a" and one empty line,
        // not three. The bound check covers a CR that is the last character.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        out.push_back(line);
        line.clear();
    }
    if (!line.empty())
        out.push_back(line);
    return out;
}

std::vector<std::string> ReadLines(TextLineReader& text)
{
    std::vector<std::string> out;
    std::string_view line;
    // The view is copied into a string before the next call, so the result does not depend on how
    // long the reader keeps its buffer.
    while (text.Next(line))
        out.emplace_back(line);
    return out;
}

constexpr std::size_t Window = std::size_t(1) << 20;

class TextLineReaderFile : public TempFolderEnvTest {
protected:
    VtnString Write(const std::string& text)
    {
        const std::string path = Path("t.txt");
        // The stream is a temporary, flushed and closed when this statement ends, before a reader
        // opens the path. Binary mode keeps CR and LF bytes as given. The name is fixed, so a
        // second Write replaces the first file.
        std::ofstream(path, std::ios::binary) << text;
        return VtnString::FromUtf8(path.c_str());
    }
};

}  // namespace

TEST_F(TextLineReaderFile, LinesAcrossTheWindowMatchTheTextWhateverTheirEnds)
{
    // Line ends placed where the window is refilled: a CR LF cut between its
    // two bytes, a CR alone last in the window, lines longer than the window.
    struct Case {
        const char* what;
        std::string text;
    };
    auto filled = [](std::size_t n, char c) { return std::string(n, c); };
    const std::vector<Case> cases = {
        {"CR LF cut by the window", filled(Window - 1, 'a') + "\r\nb\r\n"},
        {"CR alone last in the window", filled(Window - 1, 'a') + "\rb\rc"},
        {"LF first after the window", filled(Window, 'a') + "\nb"},
        {"line of three windows", "x\n" + filled(3 * Window + 5, 'a') + "\r\nend"},
        {"many short lines", [] {
             // The ends rotate through CR LF, LF and CR. A digit follows each lone CR except the
             // last, so none can pair with a later LF. The text is 2,088,890 bytes, nearly two
             // windows.
             std::string s;
             for (int i = 0; i < 300000; ++i)
                 s += std::to_string(i) + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
             return s;
         }()},
        {"empty lines and a final end", "\n\r\n\r\r\n\n"},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        TextLineReader text(Write(c.text));
        EXPECT_EQ(text.Size(), c.text.size()) << c.what;
        const std::vector<std::string> lines = ReadLines(text);
        EXPECT_EQ(lines, ExpectedLines(c.text)) << c.what;
        EXPECT_EQ(text.Line(), static_cast<long>(lines.size())) << c.what;
        EXPECT_EQ(text.Position(), c.text.size()) << c.what;

        // Blocks cover the text once, each ending after a whole line end.
        text.Rewind();
        std::string joined;
        std::string_view block;
        while (text.NextBlock(block, Window)) {
            ASSERT_FALSE(block.empty()) << c.what;
            // Only blocks before the last are held to a line end, since the text itself may lack a
            // final one. The condition also keeps the index of the following byte in range.
            if (joined.size() + block.size() < c.text.size()) {
                const char last = block.back();
                EXPECT_TRUE(last == '\n' || (last == '\r' && c.text[joined.size() + block.size()] != '\n')) << c.what;
            }
            joined.append(block);
        }
        EXPECT_EQ(joined, c.text) << c.what;
    }
}

TEST_F(TextLineReaderFile, RewindSkipToAndTextKeepPositionsInTheFile)
{
    std::string content;
    std::vector<std::size_t> starts;
    for (int i = 0; i < 200000; ++i) {
        starts.push_back(content.size());
        content += "line " + std::to_string(i) + "\r\n";
    }
    ASSERT_GT(content.size(), 2 * Window);
    TextLineReader text(Write(content));
    std::string_view line;
    // Into a later window, then back to the start.
    text.SkipTo(starts[150000] + 3);
    // The target was three bytes into the line, but the reader stands at that line's start, offset
    // 1,838,890 in the second window, with the 150000 lines before it counted.
    EXPECT_EQ(text.Position(), starts[150000]);
    EXPECT_EQ(text.Line(), 150000);
    ASSERT_TRUE(text.Next(line));
    EXPECT_EQ(line, "line 150000");
    text.Rewind();
    ASSERT_TRUE(text.Next(line));
    EXPECT_EQ(line, "line 0");
    EXPECT_EQ(text.Line(), 1);
    // The whole text keeps the place reached.
    const std::string_view all = text.Text();
    EXPECT_EQ(all, content);
    ASSERT_TRUE(text.Next(line));
    EXPECT_EQ(line, "line 1");
    // Compares addresses: after Text, a line is a view into that same storage.
    EXPECT_EQ(line.data(), all.data() + starts[1]);
}

TEST_F(TextLineReaderFile, AFileShortenedWhileReadGivesPrematureEnd)
{
    std::string content;
    while (content.size() < 3 * Window)
        content += "1.5 2.5 3.5\n";
    {
        TextLineReader text(Write(content));
        std::string_view line;
        ASSERT_TRUE(text.Next(line));
        // One line has already been delivered, so the shortage must surface in a later read, as an
        // exception and not as a quiet early end.
        std::filesystem::resize_file(Path("t.txt"), Window / 2);
        EXPECT_THROW(ReadLines(text), E_PrematureEOF);
    }
    {
        TextLineReader text(Write(content));
        std::filesystem::resize_file(Path("t.txt"), 10);
        EXPECT_THROW(text.Text(), E_PrematureEOF);
    }
    {
        // What grows after the opening is not read.
        TextLineReader text(Write("a\nb\n"));
        std::ofstream(Path("t.txt"), std::ios::binary | std::ios::app) << "c\n";
        EXPECT_EQ(ReadLines(text), (std::vector<std::string>{"a", "b"}));
    }
    EXPECT_THROW(TextLineReader(VtnString::FromUtf8(Path("none.txt").c_str())), E_ImpossibleToOpenFile);
    // A folder counts as a file that cannot be opened, like a missing one.
    EXPECT_THROW(TextLineReader(VtnString::FromUtf8(m_Dir.c_str())), E_ImpossibleToOpenFile);
}
