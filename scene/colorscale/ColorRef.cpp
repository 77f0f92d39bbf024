/*
 * Averages two colours by unpacking the channels first, so no carry crosses between them; 255 and
 * 254 give 254.
 */
#include "scene/colorscale/ColorRef.h"

COLORREF ColorAverage(COLORREF a, COLORREF b)
{
    return MakeColorRef((ColorRefRed(a) + ColorRefRed(b)) >> 1, (ColorRefGreen(a) + ColorRefGreen(b)) >> 1,
                        (ColorRefBlue(a) + ColorRefBlue(b)) >> 1);
}
