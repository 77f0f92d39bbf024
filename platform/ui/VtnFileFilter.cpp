/*
 * Splits a filter text into entries of a description and patterns, and answers questions about
 * them. The constructor does the parsing once and gives an entry at least one pattern, which
 * ExtensionOf relies on when it takes the first. Indexes are 1-based as in the file dialogs, and
 * one out of range gives an empty or false answer.
 */
#include "platform/ui/VtnFileFilter.h"

#include <cctype>
#include <fnmatch.h>

namespace {
std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

std::string Lower(std::string s)
{
    // The cast matters because tolower is undefined for negative char values, which UTF-8 bytes
    // can be.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}

VtnFileFilter::VtnFileFilter(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    // Running while start equals the size keeps a trailing empty field: "Text|*.txt||" splits into
    // "Text", "*.txt", "" and "". The last two form the closing pair.
    while (start <= text.size()) {
        size_t bar = text.find('|', start);
        if (bar == std::string::npos)
            bar = text.size();
        fields.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    // A last field without a partner is ignored, so "Text|*.txt|" still gives one entry.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty() && fields[i + 1].empty())
            break; // the closing "||"
        Entry e;
        e.description = fields[i];
        size_t p = 0;
        const std::string& pats = fields[i + 1];
        while (p <= pats.size()) {
            size_t semi = pats.find(';', p);
            if (semi == std::string::npos)
                semi = pats.size();
            const std::string one = Trim(pats.substr(p, semi - p));
            if (!one.empty())
                e.patterns.push_back(one);
            p = semi + 1;
        }
        // A missing pattern means any file, and it keeps the list non-empty.
        if (e.patterns.empty())
            e.patterns.push_back("*");
        m_entries.push_back(std::move(e));
    }
}

std::string VtnFileFilter::ToWxWildcard() const
{
    if (m_entries.empty())
        return "*";
    std::string out;
    for (const Entry& e : m_entries) {
        if (!out.empty())
            out += '|';
        std::string pats;
        auto add = [&](const std::string& p) {
            if (!pats.empty())
                pats += ';';
            pats += p;
        };
        for (const std::string& p : e.patterns) {
            // wx would match "*.*" literally on Linux and leave out names without a dot.
            if (p == "*.*") {
                add("*");
                continue;
            }
            add(p);
            // "*.Stl" becomes "*.Stl;*.stl;*.STL", while "*.stl" gains only "*.STL", as forms
            // equal to the original are not repeated.
            if (Lower(p) != p)
                add(Lower(p));
            if (Upper(p) != p)
                add(Upper(p));
        }
        out += e.description + '|' + pats;
    }
    return out;
}

std::string VtnFileFilter::ExtensionOf(int index) const
{
    if (index < 1 || index > int(m_entries.size()))
        return {};
    const std::string& p = m_entries[index - 1].patterns.front();
    // "*.stl" gives "stl" and "*.tar.gz" gives "tar.gz"; "*." is too short, and "*.st?" fails the
    // wildcard test below.
    if (p.size() < 3 || p.compare(0, 2, "*.") != 0)
        return {};
    const std::string ext = p.substr(2);
    if (ext.find_first_of("*?[") != std::string::npos)
        return {};
    return ext;
}

bool VtnFileFilter::Matches(int index, const std::string& fileName) const
{
    if (index < 1 || index > int(m_entries.size()))
        return false;
    // Both sides are lowered before fnmatch, so "*.STL" matches "part.stl". "*.*" is taken as any
    // name, with or without a dot.
    for (const std::string& p : m_entries[index - 1].patterns)
        if (p == "*.*" || fnmatch(Lower(p).c_str(), Lower(fileName).c_str(), 0) == 0)
            return true;
    return false;
}
