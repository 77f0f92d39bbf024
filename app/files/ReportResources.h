#pragma once
// ReportResources: the built-in resources of the printed and exported
// reports, by name and type: the four header and footer templates
// ("Header1.htm", "Header2.htm", "Footer1.htm", "Footer2.htm", HTML type
// "23", UTF-8 with a byte-order mark) and the banner picture
// ("BANNER.JPG", type "Picture", a 520 x 194 JPEG drawn here).
#include <string>

class ReportResources {
public:
    static constexpr int kBannerWidth = 520, kBannerHeight = 194;
    // The resource's bytes; false when there is none of that name and type
    // (names compared without regard to case).
    static bool Find(const std::string& name, const std::string& type, std::string& bytes);
};
