#pragma once
// OccUtil: the channel to the modelling server, which turns IGES and STEP
// files into surface sets through the modelling library (libVtnOcc61.so,
// export "ImportModel"). Both sides live here.
//
// Client (status 0): each importing thread has its own connection to the
// server's socket in the user's private folder; the first thread that finds
// no server launches one (VtnBrel61 -Server, beside the core library) under
// a lock file, so that one process launches at a time. A start that fails
// gives status 2 (unavailable) for 600 seconds of the steady clock; after
// that imports run in process (status 1), loading the modelling library.
//
// Server (status 1, the VtnBrel61 process): loads the library, listens,
// runs one worker per request and ends through its watchdog when a whole
// period passed without activity and no worker runs, or when no client
// remains attached.
//
// Frames carry the message numbers as their types: 3024 attach (answered
// with the server's process id), 3034 request, 4024 progress (a float),
// 4025 answer (int32 code, then the group's entity chunk for 0 or the error
// text for 8), 3027 done, 3025 detach (also a cancel: the worker's last
// progress value turns negative and the import ends in E_Escape), 18 stop.
// Process ids come from the connection, never from a message; every length
// is checked against what arrived and a cap.
#include <cstdint>
#include <string>

#include "core/runtime/VtnCoreApi.h"

class GGroup;
class Thermometer;

class VTNCORE_API OccUtil {
public:
    enum Frame : uint32_t {
        FrameStop = 18,
        FrameAttach = 3024,
        FrameDetach = 3025,
        FrameDone = 3027,
        FrameRequest = 3034,
        FrameProgress = 4024,
        FrameAnswer = 4025,
    };
    enum { HoldOffSeconds = 600, LaunchSeconds = 60 };
    // Caps of what a peer may send: a request holds names and a
    // thermometer, an answer a whole model.
    static constexpr uint64_t RequestCap = 1u << 20;
    static constexpr uint64_t AnswerCap = uint64_t(1) << 31;

    // 0 the channel is usable (client: server reached; in process: library
    // loaded); 1 the start failed (status 2); 2 the server is starting and
    // wait is 0, or status 2 is recent.
    static int StartOcc(int wait);
    // 0 reachable (or library loaded), 1 not reachable, 2 unavailable. In
    // status 2 the first call dates the failure when it is not dated; once
    // the hold-off has passed the status becomes 1 and 1 is returned.
    static int IsStarted();
    // 0 client, 1 in process: 0 done, 1 refused (0 asked with the library
    // loaded), 2 unavailable, 3 invalid.
    static int SetStatus(short status);
    static long GetStatus();

    // The modelling library's import, in process (status 1) or through the
    // server (status 0): the codes of GSurf::ImportModelFile.
    static long Import(const char16_t* file, const char16_t* text1, const char16_t* text2, float value,
                       long number1, long number2, short kind, GGroup** result, Thermometer* progress,
                       char16_t* errorText);

    // The server's main loop (VtnBrel61 -Server): the exit code of the
    // process, 0 after the watchdog or a stop, 1 when the library cannot be
    // loaded, 2 when the socket cannot be published.
    static int RunServer();
    // The progress callback of a worker's thermometer (its owner is the
    // worker's record): forwards whole-unit changes to the client; raises
    // E_Escape once the client has cancelled.
    static void MakeClientProgress(Thermometer& thermometer);
    // Ends the server's loop (the watchdog's way out, and frame 18).
    static void StopServer();

    // One line in "VtnBrelTmp.log" of the private folder (mode 0600, never
    // through a link): status, code, two numbers (123456789 when unused)
    // and the text.
    static void TraceDebug(long code, long a, long b, long flags, const char* text);

    // The private folder of the channel and the server's socket in it.
    static std::string ChannelFolder();
    static std::string SocketPath();
    // Where the server program and the modelling library are looked for:
    // the folder of the core library unless set (tests).
    static void SetModuleFolder(const std::string& folder);
    static std::string ModuleFolder();
    // Watchdog period of the server, in seconds of the steady clock.
    static void SetWatchPeriod(int seconds);
    // Back to the state of a fresh process on the client side: the calling
    // thread's connection closed, status 0, no failure date (tests).
    static void ResetClient();
};
