/*
 * Turns HTML template bytes into UTF-8 text, fills the placeholders and picture tags, and writes
 * the page back as bytes. ReadHtmlTemplate decodes the file and collects placeholders;
 * LoadPlaceholderValues and SavePlaceholderValues exchange their values with the settings;
 * FillHtmlTemplate puts the values into the text, and WriteHtmlTemplate encodes and stores the
 * result. The character set travels from a read to a later write through one file-wide variable,
 * so a template to be written in its own set must be the last one read. Reads and writes report
 * failure as 1, while an unknown placeholder simply stays in the text.
 */
#include "app/files/HtmlTemplate.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <strings.h>

#include "app/files/ReportResources.h"
#include "app/files/VtnFileStrings.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnCommitFile.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/document/CIniFile.h"

namespace {

// Set by Decode and read by Encode; holds "utf-8", "utf-16" or the name of a single-byte set. It
// is shared by the whole program and has no lock, so a read on another thread would change the set
// of a pending write.
std::string g_LastCharset = "utf-8";

std::string Lower(std::string s)
{
    // The cast matters: a byte above 0x7F held in a signed char would reach tolower as a negative
    // number, which is undefined.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EqualNoCase(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// The code points of UTF-8 text (invalid bytes as U+FFFD).
std::vector<unsigned> CodePoints(const std::string& s)
{
    std::vector<unsigned> cps;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The leading bits give the sequence length; a stray continuation byte or other impossible
        // lead gives 0. A sequence cut off by the end of the text is treated the same way, so s[i
        // + k] below stays in range.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            cps.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte. For C3 A9 the length is 2, the mask is
        // 0x1F, C3 leaves 3, and (3 << 6) | 0x29 gives 0xE9.
        unsigned cp = len == 1 ? c : c & (0x7F >> len);
        bool ok = true;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            ok = ok && (t >> 6) == 2;
            cp = (cp << 6) | (t & 0x3F);
        }
        cps.push_back(ok ? cp : 0xFFFD);
        // After a bad sequence the scan moves on by one byte, so a valid character that starts
        // inside the supposed sequence is still found.
        i += ok ? len : 1;
    }
    return cps;
}

bool ValidUtf8(const std::string& s)
{
    for (unsigned cp : CodePoints(s))
        if (cp == 0xFFFD)
            return false;
    return true;
}

// The character set an HTML text declares in its first 4096 bytes ("" when none).
std::string DeclaredCharset(const std::string& bytes)
{
    // Lower-cased first, so the search ignores case and the callers can compare the result with
    // lower-case names.
    const std::string head = Lower(bytes.substr(0, 4096));
    const size_t at = head.find("charset=");
    if (at == std::string::npos)
        return {};
    size_t b = at + 8;
    // Skips an opening quote or blanks; the name then runs over letters, digits, '-' and '_'. So
    // charset="ISO-8859-1" yields iso-8859-1.
    while (b < head.size() && (head[b] == '"' || head[b] == '\'' || head[b] == ' '))
        ++b;
    size_t e = b;
    while (e < head.size() && (std::isalnum(static_cast<unsigned char>(head[e])) || head[e] == '-' || head[e] == '_'))
        ++e;
    return head.substr(b, e - b);
}

// Template bytes to UTF-8, remembering the set they were in.
std::string Decode(const std::string& bytes)
{
    // Starts after the byte-order mark. An odd last byte is ignored, because a unit needs two
    // bytes.
    auto utf16 = [&bytes](size_t from, bool little) {
        std::string out;
        for (size_t i = from; i + 1 < bytes.size(); i += 2) {
            const unsigned lo = static_cast<unsigned char>(bytes[i]), hi = static_cast<unsigned char>(bytes[i + 1]);
            unsigned u = little ? lo | (hi << 8) : hi | (lo << 8);
            // A high surrogate followed by a low one forms a single code point: D83D DE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of two skips the second
            // unit; an unpaired surrogate goes on as it is.
            if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
                const unsigned lo2 = static_cast<unsigned char>(bytes[i + 2]),
                               hi2 = static_cast<unsigned char>(bytes[i + 3]);
                const unsigned u2 = little ? lo2 | (hi2 << 8) : hi2 | (lo2 << 8);
                if (u2 >= 0xDC00 && u2 < 0xE000) {
                    u = 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00);
                    i += 2;
                }
            }
            VtnString::AppendUtf8(out, u);
        }
        return out;
    };
    // The byte-order marks are tested before any declaration, since UTF-16 bytes would not match
    // the plain "charset=" search.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        g_LastCharset = "utf-16";
        return utf16(2, true);
    }
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        g_LastCharset = "utf-16";
        return utf16(2, false);
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        g_LastCharset = "utf-8";
        return bytes.substr(3);
    }
    const std::string declared = DeclaredCharset(bytes);
    // rfind with position 0 is a prefix test, so it takes the whole iso-8859 family. A text
    // without a declaration counts as single-byte when it is not valid UTF-8; any other declared
    // name is passed through as UTF-8.
    const bool latin = declared.rfind("iso-8859", 0) == 0 || declared == "windows-1252" || declared == "latin1" ||
                       declared == "us-ascii" || (declared.empty() && !ValidUtf8(bytes));
    if (!latin) {
        g_LastCharset = "utf-8";
        return bytes;
    }
    g_LastCharset = declared.empty() ? "iso-8859-1" : declared;
    std::string out;
    // Each byte becomes the code point of the same number, so Encode can turn it back into the
    // same byte.
    for (char c : bytes)
        VtnString::AppendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

// UTF-8 page to the bytes of the set last read.
std::string Encode(const std::string& text)
{
    if (g_LastCharset == "utf-16") {
        // UTF-16 is written little-endian with its mark, whichever byte order the template had.
        std::string out = "\xFF\xFE";
        for (unsigned cp : CodePoints(text)) {
            auto unit = [&out](unsigned u) {
                out += static_cast<char>(u & 0xFF);
                out += static_cast<char>(u >> 8);
            };
            if (cp >= 0x10000) {
                // The reverse of the pairing in Decode: 0x1F600 less 0x10000 is 0xF600, whose
                // upper bits 0x3D and lower ten bits 0x200 give D83D DE00.
                unit(0xD800 + ((cp - 0x10000) >> 10));
                unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                unit(cp);
            }
        }
        return out;
    }
    if (g_LastCharset == "utf-8")
        return text;
    std::string out;
    // A single-byte set has no room for code points from 0x100 up, so each of them, such as one
    // from a user's value, becomes '?'.
    for (unsigned cp : CodePoints(text))
        out += cp < 0x100 ? static_cast<char>(cp) : '?';
    return out;
}

bool ReadBytes(const std::string& path, std::string& bytes)
{
    FILE* f = VtnOpenBinaryStream(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    bytes.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    // fread returns 0 both at the end and on an error; ferror tells them apart. After a failure,
    // bytes may hold the part read so far.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    FILE* f = VtnOpenBinaryStream(path, "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The commit stands first so that it runs even after a short write; with the operands swapped,
    // the stream would be left open.
    return VtnCommitAndClose(f) && written;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // An empty search text is found at any position, so the loop below would never end.
    if (from.empty())
        return;
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void ShowError(const E_Exception& e, unsigned type) { VtnFileMessage(VtnString(e.m_WideMessage), type); }

// One IMG tag's text with its source made the picture or put under the folder.
void FillImageTag(std::string& tag, const std::string& folder, const std::string& picture, int& maxHeight,
                  int& maxWidth)
{
    std::vector<std::string> words;
    SplitWords(tag, words);
    if (words.size() < 2 || !EqualNoCase(words[0], "img") || picture.empty())
        return;
    int height = 0, width = 0;
    std::string source;
    for (size_t i = 1; i < words.size(); ++i) {
        // Quotes and '=' become blanks, so src="logo.gif" splits into the name src and the value
        // logo.gif. A word without a value is passed over.
        std::string w = words[i];
        std::replace(w.begin(), w.end(), '"', ' ');
        std::replace(w.begin(), w.end(), '=', ' ');
        std::vector<std::string> pair;
        SplitWords(w, pair);
        if (pair.size() < 2)
            continue;
        if (EqualNoCase(pair[0], "height"))
            height = std::atoi(pair[1].c_str());
        else if (EqualNoCase(pair[0], "width"))
            width = std::atoi(pair[1].c_str());
        else if (EqualNoCase(pair[0], "src"))
            source = pair[1];
    }
    if (source.empty())
        return;
    const size_t at = tag.find(source);
    // The name may stand anywhere in the source and in any case, so a template may put a folder
    // before it.
    if (Lower(source).find("template3dview.gif") != std::string::npos) {
        tag.replace(at, source.size(), picture);
        maxHeight = std::max(maxHeight, height);
        // A source with a colon, such as a full address or a drive path, stays as it is. For the
        // others a leading "./" is taken off: "./logo.gif" becomes "/logo.gif", then "logo.gif",
        // and is joined to the folder. A leading ".." keeps its dots.
        maxWidth = std::max(maxWidth, width);
    } else if (!folder.empty() && source.find(':') == std::string::npos) {
        std::string path = source;
        if (path.size() >= 1 && path[0] == '.' && !(path.size() >= 2 && path[1] == '.'))
            path.erase(0, 1);
        if (path.size() >= 1 && path[0] == '/' && !(path.size() >= 2 && path[1] == '\\'))
            path.erase(0, 1);
        const char last = folder.back();
        path = folder + (last == '/' || last == '\\' ? "" : "/") + path;
        tag.replace(at, source.size(), path);
    }
}

constexpr unsigned long kProfile = CIniFile::SaveProfile | CIniFile::LoadProfile;

std::string LoadRep(const std::string& key)
{
    CIniFile ini{VtnString(u"TemplateRep")};
    return ini.Load(VtnString::FromUtf8(key.c_str()), u"", kProfile).ToUtf8();
}

void SaveRep(const std::string& key, const std::string& value)
{
    CIniFile ini{VtnString(u"TemplateRep")};
    const VtnString text = VtnString::FromUtf8(value.c_str());
    // m_Wide can be null, in which case an empty text is stored instead.
    ini.Save(VtnString::FromUtf8(key.c_str()), text.m_Wide ? text.m_Wide : u"", kProfile);
}

}  // namespace

std::string LastHtmlCharset() { return g_LastCharset; }

// Clears the list first. A run of blanks or line ends counts as one separator, so no empty word is
// ever returned.
void SplitWords(const std::string& text, std::vector<std::string>& words)
{
    words.clear();
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
}

bool IsDateFormat(const std::string& text)
{
    // The conversion letters of strftime that mark a placeholder as a date; a '#' may stand
    // between '%' and the letter.
    static const std::string letters = "ABHIMSUWXYZabcdjmpwxyz";
    const size_t n = text.size();
    // Stops two characters before the end so that text[i + 2] exists. A placeholder loses nothing
    // by it, because its last two characters are the closing "?|".
    for (size_t i = 0; i + 2 < n; ++i) {
        if (text[i] != '%')
            continue;
        const char next = text[i + 1];
        if (letters.find(next) != std::string::npos)
            return true;
        if (next == '#' && letters.find(text[i + 2]) != std::string::npos)
            return true;
    }
    return false;
}

// Copies the decoded text to out in one pass. The three positions are indexes into out: open is
// the start of a placeholder being read, bar a '|' that may begin one, and question a '?' that may
// end one. For "|?Name?|", bar is 0, the next '?' makes open 0, the second '?' sets question to 6,
// and the '|' right behind it closes the placeholder. On failure text is left untouched.
int ReadHtmlTemplate(const std::string& path, std::string& text, std::vector<std::string>* placeholders)
{
    std::string bytes;
    if (!ReadBytes(path, bytes)) {
        ShowError(E_ImpossibleToOpenFile(VtnString::FromUtf8(path.c_str())), MB_ICONERROR);
        return 1;
    }
    const std::string in = Decode(bytes);
    const size_t none = std::string::npos;
    std::string out;
    out.reserve(in.size() + 1000);
    size_t open = none, bar = none, question = none;
    bool pendingSpace = false;
    for (char c : in) {
        // A placeholder broken over several lines is joined with one blank, so "|?Product", a line
        // end and "  name?|" give "|?Product name?|". Without this its name would depend on how
        // the HTML was wrapped. Line ends outside placeholders are kept.
        if ((c == '\r' || c == '\n') && open != none) {
            // The limit open + 2 protects the opening "|?" itself.
            while (out.size() > open + 2 && IsBlank(out.back()))
                out.pop_back();
            pendingSpace = true;
            continue;
        }
        if (open != none && pendingSpace) {
            if (IsBlank(c))
                continue;
            out += ' ';
            pendingSpace = false;
        }
        if (c == '|') {
            if (open != none && question != none && question + 1 == out.size()) {
                out += c;
                const std::string full = out.substr(open);
                // FillHtmlTemplate searches for the exact spellings "|?Page?|" and "|?PageTot?|",
                // so other cases and the alias are rewritten here. They stay off the list because
                // the printer supplies them, not the user.
                if (placeholders) {
                    if (EqualNoCase(full, "|?Page?|"))
                        out.replace(open, full.size(), "|?Page?|");
                    else if (EqualNoCase(full, "|?TotPage?|") || EqualNoCase(full, "|?PageTot?|"))
                        out.replace(open, full.size(), "|?PageTot?|");
                    else
                        placeholders->push_back(full);
                }
                open = bar = question = none;
                continue;
            }
            bar = out.size();
            question = none;
        } else if (c == '?') {
            // A "|?" met while a placeholder is open starts a new one there, so an opening that
            // was never closed remains plain text.
            if (bar != none && bar + 1 == out.size()) {
                open = bar;
                bar = question = none;
            } else if (open != none) {
                question = out.size();
                bar = none;
            } else {
                bar = question = none;
            }
        } else {
            bar = question = none;
        }
        out += c;
        pendingSpace = false;
    }
    text = out;
    return 0;
}

void FillHtmlTemplate(std::string& page, const std::string& text, const std::vector<std::string>* names,
                      const std::vector<std::string>* values, const std::string& imageFolder,
                      const std::string& picturePath, int& maxHeight, int& maxWidth)
{
    page = text;
    maxHeight = maxWidth = 0;
    // The pairs are applied in list order, so a value that contains a later placeholder has that
    // one filled too. An empty value leaves its placeholder visible in the page.
    if (names && values)
        for (size_t i = 0; i < names->size() && i < values->size(); ++i)
            if (!(*names)[i].empty() && !(*values)[i].empty())
                ReplaceAll(page, (*names)[i], (*values)[i]);
    ReplaceAll(page, "|?Page?|", "<SPAN class=hfPage></SPAN>");
    ReplaceAll(page, "|?PageTot?|", "<SPAN class=hfPageTotal></SPAN>");
    // With neither folder nor picture the tags are not scanned, so a page that is already filled
    // passes through WriteHtmlTemplate merely to be encoded and stored.
    if (imageFolder.empty() && picturePath.empty())
        return;
    std::string out;
    out.reserve(page.size() + 256);
    for (size_t i = 0; i < page.size();) {
        if (page[i] != '<') {
            out += page[i++];
            continue;
        }
        const size_t close = page.find('>', i + 1);
        if (close == std::string::npos)
            break;  // an unterminated tag at the end is dropped
        std::string tag = page.substr(i + 1, close - i - 1);
        i = close + 1;
        std::vector<std::string> words;
        SplitWords(tag, words);
        // A tag with nothing but blanks inside, such as "<>", is left out of the page.
        if (words.empty())
            continue;
        FillImageTag(tag, imageFolder, picturePath, maxHeight, maxWidth);
        out += "<" + tag + ">";
    }
    page = out;
}

int WriteHtmlTemplate(const std::string& target, const std::string& text, const std::vector<std::string>* names,
                      const std::vector<std::string>* values, const std::string& imageFolder,
                      const std::string& picturePath, int& maxHeight, int& maxWidth)
{
    std::string page;
    FillHtmlTemplate(page, text, names, values, imageFolder, picturePath, maxHeight, maxWidth);
    return WriteBytes(target, Encode(page)) ? 0 : 1;
}

int ExtractResourceToFile(const std::string& name, const std::string& type, const std::string& description,
                          const std::string& target)
{
    try {
        std::string bytes;
        if (!ReportResources::Find(name, type, bytes))
            throw E_ImpossibleToOpenFile(VtnString::FromUtf8(description.c_str()));
        // A partly written file is removed before the error is raised, so the target never stays
        // behind incomplete. The exceptions thrown here are caught below, which turns them into a
        // message and the result 1.
        if (!WriteBytes(target, bytes)) {
            std::remove(target.c_str());
            throw E_ImpossibleToOpenFile(VtnString::FromUtf8(target.c_str()));
        }
        return 0;
    } catch (const E_Exception& e) {
        ShowError(e, MB_OK);
    } catch (...) {
        VtnFileMessage(139, {}, MB_ICONERROR);
    }
    return 1;
}

// Reorders the caller's list, and values follows the new order index by index, as FillHtmlTemplate
// expects.
void LoadPlaceholderValues(std::vector<std::string>& placeholders, std::vector<std::string>& values)
{
    std::stable_sort(placeholders.begin(), placeholders.end(), [](const std::string& a, const std::string& b) {
        // Case ignored first; identical entries then meet, whatever case
        // the others around them have.
        const int c = ::strcasecmp(a.c_str(), b.c_str());
        return c != 0 ? c < 0 : a < b;
    });
    // Runs from the back so that an erase does not move entries still to be compared. Only exact
    // repeats go: "|?Name?|" and "|?NAME?|" both stay, since filling is case-sensitive.
    for (size_t i = placeholders.size(); i-- > 1;)
        if (placeholders[i] == placeholders[i - 1])
            placeholders.erase(placeholders.begin() + static_cast<long>(i));
    values.clear();
    for (const std::string& p : placeholders) {
        if (IsDateFormat(p)) {
            std::string result;
            // Takes off the two delimiter characters at each end: "|?%d.%m.%Y?|" gives "%d.%m.%Y".
            const std::string format = p.size() >= 4 ? p.substr(2, p.size() - 4) : std::string();
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            if (localtime_r(&now, &local)) {
                char buffer[129];
                const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
                // strftime returns 0 when the text does not fit, and the value then stays empty.
                if (n > 0 && n <= 128)
                    result.assign(buffer, n);
            }
            std::vector<std::string> words;
            SplitWords(result, words);
            // If "Mai" was learned for "May", then "5 May" becomes "5 Mai". The words come from
            // the text before any replacement.
            for (const std::string& w : words) {
                const std::string learned = LoadRep(w);
                if (!learned.empty())
                    ReplaceAll(result, w, learned);
            }
            values.push_back(result);
        } else {
            const std::string value = LoadRep(p);
            SaveRep(p, value);
            values.push_back(value);
        }
    }
}

// On entry values must still hold the texts that LoadPlaceholderValues proposed, because learning
// compares them with the edited ones. They are overwritten after that comparison.
void SavePlaceholderValues(const std::vector<std::string>& placeholders, std::vector<std::string>& values,
                           const std::vector<std::string>& edited)
{
    values.resize(placeholders.size());
    for (size_t i = 0; i < placeholders.size() && i < edited.size(); ++i) {
        if (IsDateFormat(placeholders[i])) {
            std::vector<std::string> proposed, user;
            SplitWords(values[i], proposed);
            SplitWords(edited[i], user);
            if (proposed.size() == user.size()) {
                // The pairs are held back until all words are checked. From "5 May" to "6 Mai",
                // the pair May/Mai is collected first, then 5 against 6 shows a different date,
                // and nothing is learned. Words without digits count as 0 in atof, so a changed
                // month name passes.
                std::vector<std::pair<std::string, std::string>> kept;
                bool learn = true;
                for (size_t k = proposed.size(); k-- > 0;) {
                    if (std::atof(proposed[k].c_str()) != std::atof(user[k].c_str())) {
                        learn = false;
                        break;
                    }
                    if (proposed[k] != user[k])
                        kept.push_back({proposed[k], user[k]});
                }
                if (learn)
                    for (const auto& pair : kept)
                        SaveRep(pair.first, pair.second);
            }
        }
        values[i] = edited[i];
        SaveRep(placeholders[i], values[i]);
    }
}

int HtmlTemplateBody(const std::string& text, std::string& body)
{
    // Tries the spellings in turn and returns the first one found, even if another spelling stands
    // earlier in the text. A tag with attributes does not match.
    auto find = [&text](const char* lower, const char* upper, const char* capital, size_t from) {
        for (const char* form : {lower, upper, capital}) {
            const size_t at = text.find(form, from);
            if (at != std::string::npos)
                return at;
        }
        return std::string::npos;
    };
    const size_t head = find("<head>", "<HEAD>", "<Head>", 0);
    if (head != std::string::npos && find("</head>", "</HEAD>", "</Head>", head) == std::string::npos)
        return 1;
    const size_t open = find("<body>", "<BODY>", "<Body>", 0);
    if (open == std::string::npos)
        return 2;
    const size_t close = find("</body>", "</BODY>", "</Body>", open + 6);
    if (close == std::string::npos)
        return 2;
    // 6 is the length of "<body>": in "<body>Hi</body>" open is 0 and close is 8, which leaves two
    // characters from position 6. On failure body is not changed.
    body = text.substr(open + 6, close - open - 6);
    return 0;
}
