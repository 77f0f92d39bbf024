#pragma once
// The HTML template engine of the printed and exported pages: templates are
// HTML files in the character set they declare, holding placeholders such
// as "|?Product name?|" (always handled with their delimiters) that the
// program or the user fills, page-number placeholders ("|?Page?|",
// "|?PageTot?|", alias "|?TotPage?|"), date placeholders (a strftime
// format, filled with the current time), and an IMG tag whose source names
// "template3dview.gif", where the picture of the 3D view goes.
//
// Texts are UTF-8 here; a read converts the template's declared character
// set (UTF-8, UTF-16 with a byte-order mark, ISO-8859-1 / windows-1252)
// and remembers it, and a write converts back to the set last read. The
// user's placeholder values live in the settings section "TemplateRep".
// Results: 0 success, 1 failure.
#include <string>
#include <vector>

// Reads the template at path into text, appending its placeholders to the
// list when one is given (page numbers normalised and left out). 1 after
// a message when the file cannot be read.
int ReadHtmlTemplate(const std::string& path, std::string& text, std::vector<std::string>* placeholders = nullptr);

// The filled page: every named placeholder with a non-empty value replaced
// (case-sensitive), the page numbers as the printer's spans; with a picture
// path, the 3D view image gets it as its source (maxHeight and maxWidth
// raised to its box), and with an image folder too the other relative IMG
// sources are put under that folder. The sizes are 0 when no 3D view
// image was found.
void FillHtmlTemplate(std::string& page, const std::string& text, const std::vector<std::string>* names,
                      const std::vector<std::string>* values, const std::string& imageFolder,
                      const std::string& picturePath, int& maxHeight, int& maxWidth);

// Fills the page and writes it to target in the character set last read;
// 1 (no message) when the target cannot be written.
int WriteHtmlTemplate(const std::string& target, const std::string& text, const std::vector<std::string>* names,
                      const std::vector<std::string>* values, const std::string& imageFolder,
                      const std::string& picturePath, int& maxHeight, int& maxWidth);

// The type of the built-in HTML templates.
inline constexpr const char* kResourceHtml = "23";

// Writes the built-in resource name of type byte for byte to target; 1
// after a message naming description (resource missing) or the target.
int ExtractResourceToFile(const std::string& name, const std::string& type, const std::string& description,
                          const std::string& target);

// Sorts the list (case ignored), drops repeated entries, and gives each its
// value: a date placeholder the current local time in its format (with the
// learned words replaced), any other the value stored under it.
void LoadPlaceholderValues(std::vector<std::string>& placeholders, std::vector<std::string>& values);

// Stores the user's texts as the values; a date placeholder whose words
// the user changed (numbers the same) learns the changed words.
void SavePlaceholderValues(const std::vector<std::string>& placeholders, std::vector<std::string>& values,
                           const std::vector<std::string>& edited);

bool IsDateFormat(const std::string& text);
void SplitWords(const std::string& text, std::vector<std::string>& words);

// The character set of the last read ("utf-8" before any).
std::string LastHtmlCharset();

// The body of a template: the text between "<body>" and "</body>" (each
// tag looked for in lower, upper and capitalised form). 0 with the body;
// 1 when a head opens without closing; 2 when either body tag is missing.
int HtmlTemplateBody(const std::string& text, std::string& body);
