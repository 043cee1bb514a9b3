#include "app/font_preload.h"

#include <fontconfig/fontconfig.h>

#include <thread>

void startLoadingFontConfiguration()
{
    // FcInit is safe to race: of two loads at once, one is kept and the other dropped.
    std::thread([] { FcInit(); }).detach();
}
