/*
 * Serves the report templates from text constants and a picture computed pixel by pixel, so
 * neither is read from disk. Find is the single way in: it matches type and name, then either
 * wraps a template body through Page or hands out the banner. The banner is drawn into a 24-bit
 * bitmap, compressed by Util1::BmpToJpg and kept for later calls. The templates name their
 * pictures by bare file name, so a browser looks for them relative to the page.
 */
#include "app/files/ReportResources.h"

#include <cmath>
#include <strings.h>
#include <vector>

#include "core/runtime/Util1.h"

namespace {

const char kBom[] = "\xEF\xBB\xBF";
const char kHead[] =
    "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
    "<title>Report</title>\n</head>\n<body>\n";
const char kTail[] = "</body>\n</html>\n";

// Text between "|?" and "?|" is a placeholder, delimiters included. The spelling inside counts as
// a key, so "Customer ?" keeps its space and question mark.
const char kHeader1[] =
    "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"2\">\n"
    "  <tr>\n"
    "    <td valign=\"top\"><img src=\"banner.jpg\" width=\"347\" height=\"129\" alt=\"banner\"><br>\n"
    "      <font size=\"5\"><strong>3DVortana Application</strong></font><br>\n"
    "      <font size=\"2\">Ostrandel<br>3D scan processing and inspection</font></td>\n"
    "    <td align=\"right\" valign=\"top\"><img src=\"Template3DView.gif\" width=\"263\" height=\"217\" "
    "border=\"2\" alt=\"3D view\"></td>\n"
    "  </tr>\n"
    "</table>\n"
    "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"
    "  <tr>\n"
    "    <td width=\"20%\"><font size=\"2\">Customer</font></td>\n"
    "    <td width=\"30%\"><font size=\"2\">|?Customer ??|</font></td>\n"
    "    <td width=\"20%\"><font size=\"2\">Product name</font></td>\n"
    "    <td width=\"30%\"><font size=\"2\">|?Product name?|</font></td>\n"
    "  </tr>\n"
    "  <tr>\n"
    "    <td><font size=\"2\">Drawing number</font></td>\n"
    "    <td><font size=\"2\">|?Drawing number?|</font></td>\n"
    "    <td><font size=\"2\">Controller name</font></td>\n"
    "    <td><font size=\"2\">|?Your name?|</font></td>\n"
    "  </tr>\n"
    "</table>\n";

const char kHeader2[] =
    "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"
    "  <tr>\n"
    "    <td width=\"50%\"><img src=\"banner.jpg\" width=\"177\" height=\"62\" alt=\"banner\"></td>\n"
    "    <td width=\"50%\" align=\"right\"><strong>|?Product name?|</strong></td>\n"
    "  </tr>\n"
    "</table>\n";

// The date placeholder holds strftime directives, where %A is the weekday name and %p the AM/PM
// mark.
const char kFooter1[] =
    "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"
    "  <tr>\n"
    "    <td width=\"40%\"><font size=\"2\">|?%A %d %B %Y - %H:%M %p?|</font></td>\n"
    "    <td width=\"20%\" align=\"center\"><font size=\"2\">Page |?Page?| / |?TotPage?|</font></td>\n"
    "    <td width=\"40%\" align=\"right\"><font size=\"2\">|?Product name?|</font></td>\n"
    "  </tr>\n"
    "</table>\n";

const char kFooter2[] =
    "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n"
    "  <tr>\n"
    "    <td width=\"34%\"><img src=\"Template3DView.gif\" width=\"87\" height=\"72\" alt=\"3D view\"></td>\n"
    "    <td width=\"33%\" align=\"center\"><font size=\"2\">Page |?Page?| / |?TotPage?|</font></td>\n"
    "    <td width=\"33%\" align=\"right\"><font size=\"2\">|?Product name?|</font></td>\n"
    "  </tr>\n"
    "</table>\n";

// The byte-order mark has to be the very first bytes of the page, ahead of the html tag.
std::string Page(const char* body) { return std::string(kBom) + kHead + body + kTail; }

// The banner: a deep blue band darkening to the right, with a shaded wave
// of triangles (a scanned surface) and a trail of measured points above it.
std::string Banner()
{
    const long w = ReportResources::kBannerWidth, h = ReportResources::kBannerHeight;
    // Bitmap rows are padded to a multiple of 4 bytes. At width 520 a row is 1560 bytes and needs
    // no padding; a width of 521 would give 1563, rounded up to 1564.
    const long stride = (w * 3 + 3) / 4 * 4;
    std::vector<unsigned char> bitmap(static_cast<size_t>(stride * h), 0);
    for (long y = 0; y < h; ++y) {       // y counted from the top
        unsigned char* row = bitmap.data() + (h - 1 - y) * stride;  // rows bottom first
        for (long x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
            double r = 18 + 30 * (1 - u), g = 42 + 60 * (1 - u), b = 96 + 90 * (1 - u) * (1 - 0.4 * v);
            // Height of the wave as a fraction of the picture, between 0.43 and 0.81. As v grows
            // downwards, v > wave means below the crest.
            const double wave = 0.62 + 0.14 * std::sin(6.0 * u + 1.3) + 0.05 * std::sin(17.0 * u);
            if (v > wave) {
                // The surface, lit by its slope, with a triangle grid.
                const double slope = 0.84 * std::cos(6.0 * u + 1.3) + 0.85 * std::cos(17.0 * u);
                // The slope is the wave's derivative (0.14 * 6 = 0.84, 0.05 * 17 = 0.85), so
                // changing the wave means changing both factors.
                const double light = 0.55 + 0.25 * slope * 0.5 + 0.3 * (v - wave);
                r = 200 * light;
                g = 96 * light;
                b = 60 * light;
                // Cells are 1/40 of the width (13 pixels) by 1/24 of the height (about 8).
                // Measuring gv from the wave makes the grid follow the crest, and fu close to fv
                // draws the diagonal that splits a cell into triangles.
                const double gu = u * 40, gv = (v - wave) * 24;
                const double fu = gu - std::floor(gu), fv = gv - std::floor(gv);
                if (fu < 0.06 || fv < 0.09 || std::fabs(fu - fv) < 0.05) {
                    r *= 0.45;
                    g *= 0.45;
                    b *= 0.45;
                }
            } else {
                // Points scattered along a second wave.
                const double trail = 0.3 + 0.1 * std::sin(9.0 * u + 0.4);
                const double px = std::fmod(x * 0.37 + 3.0 * std::sin(x * 0.11), 7.0);
                // px bunches the points into uneven columns. The remainder test thins them to one
                // pixel in five: it holds where x and y differ by a multiple of 5, such as x = 6,
                // y = 1 (42 + 13 = 55).
                if (std::fabs(v - trail) < 0.09 && px < 1.3 && (x * 7 + y * 13) % 5 == 0) {
                    r = 160;
                    g = 230;
                    b = 255;
                }
            }
            // Bitmap pixels are stored blue, green, red. The clamp keeps the conversion to a byte
            // within range if the colour formulas change.
            row[3 * x] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, b)));
            row[3 * x + 1] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, g)));
            row[3 * x + 2] = static_cast<unsigned char>(std::min(255.0, std::max(0.0, r)));
        }
    }
    std::vector<unsigned char> jpeg(static_cast<size_t>(stride * h + 4096));
    long size = 0;
    // A failed compression gives an empty string, which Find reports as a missing resource.
    if (!Util1::BmpToJpg(bitmap.data(), w, h, 85, jpeg.data(), size, static_cast<long>(jpeg.size())))
        return {};
    return std::string(reinterpret_cast<const char*>(jpeg.data()), static_cast<size_t>(size));
}

}  // namespace

bool ReportResources::Find(const std::string& name, const std::string& type, std::string& bytes)
{
    // The template type "23" is compared exactly, while names and the type "Picture" ignore case.
    // An unknown name or type leaves bytes untouched.
    auto is = [&name](const char* n) { return ::strcasecmp(name.c_str(), n) == 0; };
    if (type == "23") {
        const char* body = is("Header1.htm") ? kHeader1 : is("Header2.htm") ? kHeader2
                           : is("Footer1.htm") ? kFooter1 : is("Footer2.htm") ? kFooter2 : nullptr;
        if (!body)
            return false;
        bytes = Page(body);
        return true;
    }
    if (::strcasecmp(type.c_str(), "Picture") == 0 && is("BANNER.JPG")) {
        // Drawn on the first request and kept until the program ends. An empty result is kept too,
        // so a failed first attempt is not repeated.
        static const std::string banner = Banner();
        bytes = banner;
        return !bytes.empty();
    }
    return false;
}
