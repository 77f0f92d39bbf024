// A stand-in for the modelling server: started by the core library as
// "VtnBrel61 -Server", it loads the modelling library beside itself and
// answers import requests until its watchdog finds it idle.
#include <cstring>

#include "core/measure/OccUtil.h"

int main(int argc, char** argv)
{
    if (argc != 2 || std::strcmp(argv[1], "-Server") != 0)
        return 64;
    return OccUtil::RunServer();
}
