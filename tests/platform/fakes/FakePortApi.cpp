// A stand-in for the USB port library of receipt printers. It appends every call to the file
// named by FAKE_PORTAPI_LOG and reports the printer connected unless FAKE_PORTAPI_OFFLINE is set.
// Built once with every export and once without SendData.

#include <cstdio>
#include <cstdlib>

namespace {

void record(const char* call, const char* port, const char* bytes, int count)
{
    const char* logName = std::getenv("FAKE_PORTAPI_LOG");
    if (!logName)
        return;
    if (std::FILE* log = std::fopen(logName, "ab")) {
        std::fprintf(log, "%s %s %d:", call, port ? port : "-", count);
        for (int i = 0; i < count; ++i)
            std::fprintf(log, " %02X", static_cast<unsigned char>(bytes[i]));
        std::fputc('\n', log);
        std::fclose(log);
    }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int GetUSBPort()
{
    record("GetUSBPort", nullptr, nullptr, 0);
    return 1;
}

__attribute__((visibility("default"))) int IsConnect(const char* port)
{
    record("IsConnect", port, nullptr, 0);
    return std::getenv("FAKE_PORTAPI_OFFLINE") ? 0 : 1;
}

#ifndef FAKE_PORTAPI_WITHOUT_SEND
__attribute__((visibility("default"))) int SendData(const char* port, const char* bytes, int count)
{
    record("SendData", port, bytes, count);
    return count;
}
#endif

__attribute__((visibility("default"))) int ClosePort(const char* port)
{
    record("ClosePort", port, nullptr, 0);
    return 1;
}

}  // extern "C"
