/*
 * Cuts a line into fields within its own buffer. The table receives pointers into the line, which
 * is overwritten and must outlive them; an empty line gives one empty field.
 */
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

long Util1::SplitCsvString(char* line, char separator, TableSimpleOf<char>& fields)
{
    fields.Clear();
    long result = 0;
    // Removed quotes leave the read position ahead of the write position;
    // every kept character moves left over them.
    const char* r = line;
    char* w = line;
    fields.RecordNewElm_I(w);
    bool quoted = false;
    bool fieldStart = true;
    auto atLineEnd = [](const char* p) { return *p == '\0' || (*p == '\n' && p[1] == '\0'); };
    while (*r != '\0') {
        const char c = *r;
        if (quoted) {
            if (c == '"' && r[1] == '"') {
                *w++ = '"';
                r += 2;
            } else if (c == '"') {
                quoted = false;
                ++r;
                // Text after a closing quote sets the result to 1 but is still copied: "a"b yields
                // ab.
                if (*r != separator && !atLineEnd(r))
                    result = 1;
            } else {
                *w++ = c;
                ++r;
            }
            continue;
        }
        if (c == separator) {
            *w++ = '\0';
            ++r;
            fields.RecordNewElm_I(w);
            fieldStart = true;
            continue;
        }
        // A quote opens a field only at its start; in ab"c it is kept as text.
        if (c == '"' && fieldStart) {
            quoted = true;
            fieldStart = false;
            ++r;
            continue;
        }
        fieldStart = false;
        // Outside quotes, a newline that ends the line is dropped.
        if (c == '\n' && r[1] == '\0') {
            ++r;
            continue;
        }
        *w++ = c;
        ++r;
    }
    *w = '\0';
    return result;
}
