/*
 * Runs model imports either in a separate server process over a local socket or in this process
 * through a loaded library, and holds both ends of that exchange. On the client side Import calls
 * StartOcc, which reuses the calling thread's connection, launches the server or loads the
 * library, and then Import sends one request frame and reads frames until the answer. On the
 * server side RunServer accepts connections, ServeConnection reads the frames of one client, and
 * RunImport does the work on a further thread by calling Import again, this time in process. The
 * status, library and module folder are shared under one recursive lock, while connections belong
 * to threads.
 */
#include "core/measure/OccUtil.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GComp.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnByteStream.h"
#include "core/runtime/VtnSteadyClock.h"
#include "core/runtime/VtnString.h"
#include "platform/system/VtnLibrary.h"
#include "platform/system/VtnLocalSocket.h"
#include "platform/system/VtnModulePath.h"
#include "platform/system/VtnNamedMutex.h"
#include "platform/system/VtnOwnerFile.h"
#include "platform/system/VtnThreadId.h"

namespace {

typedef long (*ImportModelFunc)(const char16_t* file, const char16_t* text1, const char16_t* text2, float value,
                                long number1, long number2, long kind, GGroup** result, Thermometer* progress,
                                char16_t* errorText);

const char* const ServerProgram = "VtnBrel61";
const char* const ModelLibrary = "libVtnOcc61.so";
const char* const LaunchMutexName = "VtnBrel61-launch";
const long Unused = 123456789;

// Process-wide state, under one lock; the activity flag is written by the
// server's connection threads, its workers and its watchdog.
std::recursive_mutex s_Lock;
long s_Status = 0;
int64_t s_StampMs = 0;  // 0: no failure dated
// Once set, the handle is kept until the process ends, and from then on imports stay in process:
// SetStatus refuses to go back to 0.
void* s_Library = nullptr;
// Stays null when the library loads but lacks the export; Import checks for that and answers 10.
ImportModelFunc s_ImportModel = nullptr;
std::string s_ModuleFolder;
// Seconds. The watchdog reads it again on each pass of its wait, so a change also affects the
// period that is already running.
std::atomic<int> s_WatchPeriod{60};
std::atomic<int> s_Activity{0};
std::atomic<bool> s_Stopping{false};

// The importing thread's own connection.
thread_local std::unique_ptr<VtnLocalSocket> t_Connection;

// "/opt/app/libx.so" gives "/opt/app"; a path without a slash gives an empty string.
std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Copies at most 200 units and then writes the terminator, so the buffer must hold 201. A null
// text leaves an empty string, and a null buffer is accepted.
void CopyError(char16_t* errorText, const char16_t* text)
{
    if (!errorText)
        return;
    size_t n = 0;
    if (text)
        for (; n < 200 && text[n]; ++n)
            errorText[n] = text[n];
    errorText[n] = 0;
}

void CopyError(char16_t* errorText, const char* text)
{
    CopyError(errorText, VtnString(text).m_Wide);
}

// Connects the calling thread and waits for the server's answer to the
// attach frame, so that a socket file left by a dead server is not taken
// for a server.
bool ConnectThread(long timeoutMs)
{
    if (t_Connection && t_Connection->IsValid())
        return true;
    // The socket stays local until the server has answered, so a failed attempt is closed on
    // return and t_Connection never holds a half-made connection.
    auto socket = std::make_unique<VtnLocalSocket>();
    if (!socket->Connect(OccUtil::SocketPath()))
        return false;
    if (!socket->SendFrame(OccUtil::FrameAttach, nullptr, 0))
        return false;
    uint32_t type = 0;
    std::vector<char> bytes;
    if (socket->ReceiveFrame(type, bytes, 64, timeoutMs) != VtnLocalSocket::Received || type != OccUtil::FrameAttach)
        return false;
    t_Connection = std::move(socket);
    return true;
}

void DropConnection()
{
    t_Connection.reset();
}

// Callers hold s_Lock, which keeps two threads from loading the library at the same time. A failed
// load changes nothing here; StartOcc turns it into status 2.
bool LoadLibraryInProcess()
{
    if (s_Library)
        return true;
    std::string error;
    const std::string path = OccUtil::ModuleFolder() + "/" + ModelLibrary;
    OccUtil::TraceDebug(100, Unused, Unused, 100000, path.c_str());
    void* library = VtnLoadLibrary(path, &error);
    if (!library) {
        OccUtil::TraceDebug(101, Unused, Unused, 100000, error.c_str());
        return false;
    }
    s_Library = library;
    s_ImportModel = reinterpret_cast<ImportModelFunc>(VtnGetProcAddress(library, "ImportModel"));
    OccUtil::TraceDebug(104, Unused, Unused, 100000, nullptr);
    return true;
}

// Dating the failure here starts the hold-off that IsStarted measures. Without a date the hold-off
// would start only at the next IsStarted call.
void Fail()
{
    std::lock_guard<std::recursive_mutex> guard(s_Lock);
    s_Status = 2;
    s_StampMs = VtnSteadyClock::NowMs();
    OccUtil::TraceDebug(13, Unused, Unused, 100000, nullptr);
}

// Launches the server and waits for it to answer, under the launch lock;
// 0 reached, 1 failed, 2 started without waiting.
int Launch(int wait)
{
    VtnNamedMutex mutex;
    if (!mutex.Open(LaunchMutexName)) {
        OccUtil::TraceDebug(4, Unused, Unused, 100000, nullptr);
        return 1;
    }
    // Another process launching holds the lock until its server answers.
    if (!mutex.Wait(wait ? long(OccUtil::LaunchSeconds) * 1000 + 1000 : 0)) {
        // The lock is taken elsewhere. A caller that does not wait reports a server on its way;
        // one that does has already waited up to 61 seconds, one more than the launcher's own
        // limit, so a single attempt to connect decides.
        if (!wait)
            return 2;
        return ConnectThread(1000) ? 0 : 1;
    }
    // Tried again under the lock, because another process may have launched the server between the
    // failed attempt in IsStarted and this point. Without this a second server would be started.
    if (ConnectThread(1000))
        return 0;
    const std::string program = OccUtil::ModuleFolder() + "/" + ServerProgram;
    OccUtil::TraceDebug(6, Unused, Unused, 100000, program.c_str());
    std::string error;
    const pid_t pid = VtnSpawnProcess(program, {program, "-Server"}, OccUtil::ModuleFolder(), &error);
    if (pid < 0) {
        OccUtil::TraceDebug(23, Unused, Unused, 100000, error.c_str());
        return 1;
    }
    // Nothing is connected yet and the status stays 0, so a later StartOcc finds the server
    // through IsStarted.
    if (!wait)
        return 2;
    // Polls until the server answers the attach frame, its process ends, or more than 60000 ms
    // have passed. The time is checked after an attempt, so the last attempt can run past the
    // limit.
    const int64_t start = VtnSteadyClock::NowMs();
    for (;;) {
        if (ConnectThread(1000))
            return 0;
        int exitCode = 0;
        if (!VtnProcessRuns(pid, &exitCode)) {
            // The server ended before it answered: the failure event.
            OccUtil::TraceDebug(8, exitCode, Unused, 100000, nullptr);
            return 1;
        }
        if (VtnSteadyClock::NowMs() - start > int64_t(OccUtil::LaunchSeconds) * 1000) {
            OccUtil::TraceDebug(26, Unused, Unused, 100000, nullptr);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// ------------------------------------------------------------ server side

struct OccThread {
    // The record is shared by the connection thread, the worker and the watchdog, and is kept
    // alive by the shared pointers they hold or reach through s_Threads.
    VtnLocalSocket socket;
    // The worker sends progress and answers while the connection thread may send an attach reply
    // or a busy answer; the lock keeps their frames from mixing.
    std::mutex sendLock;
    // The last progress value seen by the worker's callback. It doubles as the cancel signal: a
    // negative value makes the callback raise E_Escape.
    std::atomic<float> lastValue{0.0f};
    // Started and joined by the connection thread alone, so it needs no lock.
    std::thread worker;
    std::atomic<bool> working{false};
    pid_t processId = 0;
    // Set as the connection thread's last step, after the worker is joined; from then on the
    // watchdog may close the socket and drop the record from the list.
    std::atomic<bool> ended{false};

    bool Send(uint32_t type, const void* bytes, size_t length)
    {
        std::lock_guard<std::mutex> guard(sendLock);
        return socket.SendFrame(type, bytes, length);
    }
};

std::mutex s_ServerLock;
std::list<std::shared_ptr<OccThread>> s_Threads;

// The request: file name, two option texts, value, two option numbers, kind,
// progress flag and the client's thermometer.
struct Request {
    VtnString file, text1, text2;
    float value = 0;
    int16_t number1 = 0, number2 = 0, kind = 0;
    int32_t progress = 0;
};

// Body of a worker thread: decodes the request, imports in process and sends one answer frame, or
// none after a cancel. No exception may leave it, since that would end the whole server, so
// failures become code 8 with a text.
void RunImport(std::shared_ptr<OccThread> record, std::vector<char> bytes)
{
    VtnByteStream in(std::move(bytes));
    ReadWrite stream = in.Stream();
    Request request;
    int32_t code = 0;
    VtnByteStream out;
    std::unique_ptr<Thermometer> thermometer;
    char16_t errorText[201] = {0};
    GGroup* group = nullptr;
    try {
        // The fields must be read in the order and widths in which Import writes them: three
        // strings, a float, three 16-bit numbers, a 32-bit flag and, if that is set, the
        // thermometer.
        long kind = 0;
        if (stream.ReadString(request.file, &kind) || stream.ReadString(request.text1, &kind) ||
            stream.ReadString(request.text2, &kind))
            throw E_PrematureEOF();
        request.value = stream.ReadValue<float>();
        request.number1 = stream.ReadValue<int16_t>();
        request.number2 = stream.ReadValue<int16_t>();
        request.kind = stream.ReadValue<int16_t>();
        request.progress = stream.ReadValue<int32_t>();
        if (request.progress) {
            thermometer = std::make_unique<Thermometer>(100u, VtnString(), record.get(), &OccUtil::MakeClientProgress,
                                                        true);
            char error[201] = {0};
            if (thermometer->BinRead(stream, nullptr, error) != 0)
                throw E_Exception(error[0] ? error : "E_PrematureEOF");
            // Set again after BinRead so that the callback finds this record whatever the read
            // left in the two fields.
            thermometer->m_Owner = record.get();
            thermometer->m_Callback = &OccUtil::MakeClientProgress;
        }
        code = int32_t(OccUtil::Import(request.file.m_Wide, request.text1.m_Wide, request.text2.m_Wide,
                                       request.value, request.number1, request.number2, request.kind, &group,
                                       thermometer.get(), errorText));
        // The group is serialised before the answer is built, so a failed save can still turn the
        // code into 8 and send its text.
        if (code == 0 && group) {
            ReadWrite w = out.Stream();
            char error[201] = {0};
            if (group->BinSave(w, nullptr, error) != 0) {
                code = 8;
                CopyError(errorText, error);
            }
        }
    } catch (const E_Escape&) {
        // The client cancelled: it reads no answer.
        delete group;
        // The flag is cleared on this path too; otherwise the watchdog would count the record as
        // busy for as long as it stays listed.
        record->working = false;
        s_Activity = 1;
        return;
    } catch (const E_Exception& e) {
        code = 8;
        CopyError(errorText, e.m_WideMessage);
    } catch (...) {
        code = 8;
        CopyError(errorText, E_OperatingSystem().m_WideMessage);
    }
    delete group;
    // Rebuilds the payload from scratch, since a failed save may have left part of a group in it.
    // Code 8 carries the text, and other codes except 0 travel alone.
    if (code == 8) {
        out = VtnByteStream();
        ReadWrite w = out.Stream();
        w.WriteString(errorText);
    } else if (code != 0) {
        out = VtnByteStream();
    }
    // The frame is the 4-byte code followed by the payload. Code 3, for example, gives a frame of
    // exactly 4 bytes.
    std::vector<char> answer(sizeof(int32_t));
    std::memcpy(answer.data(), &code, sizeof code);
    answer.insert(answer.end(), out.Bytes().begin(), out.Bytes().end());
    // Frees the serialised model before the send, so that a large one is not held twice while the
    // client reads.
    out = VtnByteStream();
    record->Send(OccUtil::FrameAnswer, answer.data(), answer.size());
    record->working = false;
    // Marks the end of a job as activity, so that a client gets a further period to send its next
    // request after a long import.
    s_Activity = 1;
}

void JoinWorker(OccThread& record)
{
    if (record.worker.joinable())
        record.worker.join();
}

// Body of a connection thread: it handles one client's frames in order until detach, a broken
// connection or a stop. Imports run on the worker so that this loop can still notice a detach and
// cancel them.
void ServeConnection(std::shared_ptr<OccThread> record)
{
    for (;;) {
        uint32_t type = 0;
        std::vector<char> bytes;
        const VtnLocalSocket::Receive r = record->socket.ReceiveFrame(type, bytes, OccUtil::RequestCap, 200);
        // The receive gives up after 200 ms so that a silent client cannot keep this thread from
        // seeing s_Stopping.
        if (r == VtnLocalSocket::TimedOut) {
            if (s_Stopping)
                break;
            continue;
        }
        if (r != VtnLocalSocket::Received || type == OccUtil::FrameDetach)
            break;
        s_Activity = 1;
        if (type == OccUtil::FrameAttach) {
            const int32_t pid = int32_t(VtnGetCurrentProcessId());
            // Taken from the socket itself, so the client cannot state a process id of its own.
            record->processId = record->socket.PeerProcessId();
            record->Send(OccUtil::FrameAttach, &pid, sizeof pid);
        } else if (type == OccUtil::FrameRequest) {
            if (record->working) {
                const int32_t busy = 8;
                record->Send(OccUtil::FrameAnswer, &busy, sizeof busy);
                continue;
            }
            // The previous worker has finished its job but may still be joinable, and assigning to
            // a joinable std::thread would terminate the process.
            JoinWorker(*record);
            // Must come before the thread starts, since the callback compares the first value of
            // the new import with it.
            record->lastValue = 0.0f;
            record->working = true;
            record->worker = std::thread(RunImport, record, std::move(bytes));
        } else if (type == OccUtil::FrameDone) {
            // Joining here makes sure that working is false before the next frame is read. The
            // answer is sent before the flag is cleared, so without this a client that asks again
            // at once could be told the server is busy.
            JoinWorker(*record);
        } else if (type == OccUtil::FrameStop) {
            OccUtil::StopServer();
        }
    }
    // Gone or detached: a running import stops at its next progress.
    record->lastValue = -1.0f;
    JoinWorker(*record);
    record->ended = true;
}

}  // namespace

// ------------------------------------------------------------ OccUtil

std::string OccUtil::ChannelFolder()
{
    return VtnLocalSocket::PrivateFolder("Ostrandel");
}

std::string OccUtil::SocketPath()
{
    const std::string folder = ChannelFolder();
    return folder.empty() ? std::string() : folder + "/VtnBrel61.socket";
}

void OccUtil::SetModuleFolder(const std::string& folder)
{
    std::lock_guard<std::recursive_mutex> guard(s_Lock);
    s_ModuleFolder = folder;
}

std::string OccUtil::ModuleFolder()
{
    std::lock_guard<std::recursive_mutex> guard(s_Lock);
    if (!s_ModuleFolder.empty())
        return s_ModuleFolder;
    // The address of a function in this module leads to the module's own path, so the folder does
    // not depend on the working directory or on the program that loaded it.
    return Folder(VtnModulePathOf(reinterpret_cast<const void*>(&OccUtil::StartOcc)));
}

void OccUtil::SetWatchPeriod(int seconds)
{
    // Zero or a negative number becomes 1; an empty period would let the watchdog judge the server
    // idle at once.
    s_WatchPeriod = std::max(1, seconds);
}

// A loaded library stays loaded, so after this call IsStarted still answers 0 in a process that
// has imported with it. Connections of other threads are not touched.
void OccUtil::ResetClient()
{
    std::lock_guard<std::recursive_mutex> guard(s_Lock);
    DropConnection();
    s_Status = 0;
    s_StampMs = 0;
}

long OccUtil::GetStatus()
{
    std::lock_guard<std::recursive_mutex> guard(s_Lock);
    return s_Status;
}

// Tracing fails silently: without a private folder or when the file cannot be opened, the line is
// dropped and the caller goes on.
void OccUtil::TraceDebug(long code, long a, long b, long flags, const char* text)
{
    const std::string folder = ChannelFolder();
    if (folder.empty())
        return;
    char line[512];
    const int n = std::snprintf(line, sizeof line, "%ld;%ld;%ld;%ld;%ld;%s\r\n", s_Status, code, a, b, flags,
                                text ? text : "");
    if (n <= 0)
        return;
    std::lock_guard<std::recursive_mutex> guard(s_Lock);
    const int fd = VtnOpenOwnerFile(folder + "/VtnBrelTmp.log", true);
    if (fd < 0)
        return;
    // snprintf returns the length the full text would have had, so a long text must be capped at
    // the 511 characters that are really in the buffer.
    VtnWriteAll(fd, line, std::min<size_t>(size_t(n), sizeof line - 1));
    VtnCloseFile(fd);
}

int OccUtil::IsStarted()
{
    std::lock_guard<std::recursive_mutex> guard(s_Lock);
    if (s_Status == 2) {
        const int64_t now = VtnSteadyClock::NowMs();
        // With no date the hold-off begins now. With a date of 5000 ms, calls answer 2 up to
        // 605000 ms, and the first one after that switches to status 1.
        if (s_StampMs == 0) {
            s_StampMs = now;
            return 2;
        }
        if (now - s_StampMs > int64_t(HoldOffSeconds) * 1000) {
            s_Status = 1;
            return 1;
        }
        return 2;
    }
    // Tested before the status, so that a loaded library counts as reachable without trying the
    // socket.
    if (s_Library)
        return 0;
    if (s_Status == 1)
        return 1;
    return ConnectThread(1000) ? 0 : 1;
}

int OccUtil::SetStatus(short status)
{
    std::lock_guard<std::recursive_mutex> guard(s_Lock);
    // Status 2 cannot be left through this method; the ways out are the hold-off in IsStarted and
    // ResetClient.
    if (s_Status == 2)
        return 2;
    if (status == 0) {
        if (s_Library)
            return 1;
        s_Status = 0;
        return 0;
    }
    if (status == 1) {
        // Closes the calling thread's connection only, because t_Connection is thread-local; other
        // threads keep theirs.
        if (s_Status == 0)
            DropConnection();  // the server sees the detach
        s_Status = 1;
        return 0;
    }
    return 3;
}

int OccUtil::StartOcc(int wait)
{
    // Held through a whole launch, so other threads of this process wait here instead of launching
    // as well. The lock has to be recursive because TraceDebug, IsStarted and ModuleFolder take it
    // again.
    std::lock_guard<std::recursive_mutex> guard(s_Lock);
    TraceDebug(20, wait, Unused, 100000, nullptr);
    if (s_Status == 2) {
        // Unavailable until the hold-off has passed; then in process.
        if (IsStarted() == 2)
            return 2;
    }
    // Also reached straight after status 2, when the IsStarted call above has just moved the
    // status to 1.
    if (s_Status == 1) {
        if (LoadLibraryInProcess())
            return 0;
        // A failed load starts a new hold-off, so the library is tried again only after another
        // 600 seconds.
        s_Status = 2;
        s_StampMs = VtnSteadyClock::NowMs();
        return 1;
    }
    // On success this has also connected the calling thread, which is what Import relies on.
    if (IsStarted() == 0)
        return 0;
    TraceDebug(0, Unused, Unused, 100000, nullptr);
    if (SocketPath().empty()) {
        Fail();
        return 1;
    }
    // Only result 1 is recorded as a failure. A 2 leaves the status at 0, so the next call simply
    // tries to connect again.
    const int r = Launch(wait);
    if (r == 1)
        Fail();
    return r;
}

long OccUtil::Import(const char16_t* file, const char16_t* text1, const char16_t* text2, float value, long number1,
                     long number2, short kind, GGroup** result, Thermometer* progress, char16_t* errorText)
{
    // Cleared first, so that the caller sees null on the early failures below.
    if (result)
        *result = nullptr;
    if (StartOcc(1) != 0)
        return 10;
    {
        // The lock covers just the look at the library and is released before the import;
        // otherwise the server's workers could run only one at a time.
        std::unique_lock<std::recursive_mutex> guard(s_Lock);
        if (s_Library) {
            ImportModelFunc import = s_ImportModel;
            guard.unlock();
            if (!import)
                return 10;
            // An empty option text becomes null. The channel sends null as an empty string, so the
            // library gets the same arguments on both routes.
            auto orNull = [](const char16_t* t) { return t && t[0] ? t : nullptr; };
            return import(file, orNull(text1), orNull(text2), value, number1, number2, kind, result, progress,
                          errorText);
        }
    }
    // StartOcc ran on this thread and connected it, so the thread-local pointer is normally set
    // here.
    VtnLocalSocket* connection = t_Connection.get();
    if (!connection)
        return 10;
    ThermProgress thermometer(progress, VtnString("Loading IGES file..."), 100);
    // The order and widths written here must match the reads in RunImport.
    VtnByteStream request;
    {
        ReadWrite w = request.Stream();
        w.WriteString(file ? file : u"");
        w.WriteString(text1 ? text1 : u"");
        w.WriteString(text2 ? text2 : u"");
        w.WriteValue<float>(value);
        // The channel carries 16 bits, so both numbers must lie between -32768 and 32767; the
        // in-process route passes them in full.
        w.WriteValue<int16_t>(int16_t(number1));
        w.WriteValue<int16_t>(int16_t(number2));
        w.WriteValue<int16_t>(kind);
        w.WriteValue<int32_t>(progress ? 1 : 0);
        if (progress) {
            char error[201] = {0};
            if (progress->BinSave(w, nullptr, error) != 0) {
                CopyError(errorText, error);
                return 8;
            }
        }
    }
    if (!connection->SendFrame(FrameRequest, request.Bytes().data(), request.Bytes().size())) {
        DropConnection();
        return 9;
    }
    // Frees the request's bytes before the wait, which can last as long as the import.
    request = VtnByteStream();
    // Milliseconds. While the server is silent the thermometer is called after 500 ms, and then at
    // growing intervals: the threshold goes 500, 525, 551. As waiting is counted in steps of 100,
    // the second and third calls each come after 600 ms.
    long threshold = 500, waited = 0;
    try {
        for (;;) {
            uint32_t type = 0;
            std::vector<char> bytes;
            const VtnLocalSocket::Receive r = connection->ReceiveFrame(type, bytes, AnswerCap, 100);
            if (r == VtnLocalSocket::TimedOut) {
                waited += 100;
                if (waited >= threshold) {
                    thermometer.Progress(1, 3);
                    threshold = long(double(threshold) * 1.05);
                    waited = 0;
                }
                continue;
            }
            if (r != VtnLocalSocket::Received) {
                // The server ended or sent what no answer can be.
                DropConnection();
                return 6;
            }
            if (type == FrameProgress) {
                // A frame of the wrong size leaves -1 here, and the test below then ignores it.
                float v = -1;
                if (bytes.size() == sizeof v)
                    std::memcpy(&v, bytes.data(), sizeof v);
                // Values below the current one are skipped, so a late or repeated frame cannot
                // move the thermometer backwards.
                if (v >= 0 && progress && double(v) >= progress->m_Value.load())
                    thermometer.Progress(v, 5);
                continue;
            }
            if (type != FrameAnswer)
                continue;
            int32_t code = 13;
            // Too short to hold a code, so the stream can no longer be trusted to be in step and
            // the connection is given up.
            if (bytes.size() < sizeof code) {
                DropConnection();
                return 6;
            }
            std::memcpy(&code, bytes.data(), sizeof code);
            bytes.erase(bytes.begin(), bytes.begin() + sizeof code);
            // Tells the server to join its worker before this thread's next request arrives on the
            // same connection.
            connection->SendFrame(FrameDone, nullptr, 0);
            if (code >= 1 && code <= 7)
                return code;
            VtnByteStream answer(std::move(bytes));
            ReadWrite stream = answer.Stream();
            if (code == 8) {
                VtnString text;
                long textKind = 0;
                if (stream.ReadString(text, &textKind) != 0)
                    return 13;
                // Without a buffer the text could not be passed on, so the failure is raised
                // instead. The handler below then also detaches and drops the connection.
                if (!errorText)
                    throw E_ImpossibleOperation();
                CopyError(errorText, text.m_Wide ? text.m_Wide : u"");
                return 8;
            }
            if (code != 0)
                return 13;
            long chunkType = 0;
            GComp* entity = nullptr;
            char error[201] = {0};
            const long read = GComp::BinReadComp(stream, chunkType, entity, nullptr, error);
            // No entity at all: a read result of 1 gives 13, any other 11.
            if (!entity)
                return read == 1 ? 13 : 11;
            // The answer must be a group. Another entity type is deleted here, because nobody else
            // owns it.
            auto* group = dynamic_cast<GGroup*>(entity);
            if (!group) {
                delete entity;
                return 11;
            }
            // Ownership passes to the caller, or the group is freed when the caller asked for
            // none.
            if (result)
                *result = group;
            else
                delete group;
            // Code 12 means that the read reported a problem but still produced a group. The
            // caller has it in result and must free it in that case too.
            return read == 0 ? 0 : 12;
        }
    } catch (...) {
        // A cancel: the server is told and goes on; the next import of this
        // thread connects again.
        connection->SendFrame(FrameDetach, nullptr, 0);
        DropConnection();
        throw;
    }
}

void OccUtil::MakeClientProgress(Thermometer& thermometer)
{
    auto* record = static_cast<OccThread*>(thermometer.m_Owner);
    if (!record)
        return;
    // Runs on the worker thread. The connection thread sets the value to -1 when the client is
    // gone, and raising here is what unwinds the import.
    const float last = record->lastValue.load();
    if (last < 0)
        throw E_Escape();
    const float v = float(thermometer.m_Value.load());
    // Compares whole units: from 12.3 to 12.9 both are 12, so the value is stored and not sent,
    // while 13.0 is sent. A 0 is sent even when it repeats.
    if (long(v) == long(last)) {
        record->lastValue = v;
        if (v != 0)
            return;
    }
    record->lastValue = v;
    record->Send(FrameProgress, &v, sizeof v);
}

// Only raises the flag; the accept loop, the connection threads and the watchdog notice it at
// their next timeout and finish by themselves.
void OccUtil::StopServer()
{
    TraceDebug(18, Unused, Unused, 100000, nullptr);
    s_Stopping = true;
}

int OccUtil::RunServer()
{
    // Status 1 makes StartOcc load the library, and the workers' calls to Import then take the
    // in-process route instead of connecting to this very server.
    SetStatus(1);
    if (StartOcc(1) != 0)
        return 1;
    VtnLocalSocket listener;
    const std::string path = SocketPath();
    if (path.empty() || !listener.Listen(path)) {
        TraceDebug(107, Unused, Unused, 100000, path.c_str());
        return 2;
    }
    TraceDebug(109, int32_t(VtnGetCurrentProcessId()), Unused, 100000, path.c_str());
    s_Stopping = false;
    s_Activity = 1;
    // The watchdog: a whole period without activity and without a running
    // worker, or no client left, ends the server.
    std::thread watchdog([] {
        // Lets the server live while no client has come yet, as long as there was activity. Once
        // one has been counted, a period that ends with none attached stops the server.
        bool everAttached = false;
        for (;;) {
            s_Activity = 0;
            const int64_t start = VtnSteadyClock::NowMs();
            while (!s_Stopping && VtnSteadyClock::NowMs() - start < int64_t(s_WatchPeriod.load()) * 1000)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (s_Stopping)
                return;
            bool busy = false;
            size_t attached = 0;
            {
                std::lock_guard<std::mutex> guard(s_ServerLock);
                for (auto it = s_Threads.begin(); it != s_Threads.end();) {
                    // The connection thread has finished with the record, so it can be closed and
                    // dropped here.
                    if ((*it)->ended) {
                        (*it)->socket.Close();
                        it = s_Threads.erase(it);
                        continue;
                    }
                    busy = busy || (*it)->working;
                    ++attached;
                    ++it;
                }
            }
            everAttached = everAttached || attached > 0;
            // With a period of 60 seconds, an attached client that sends nothing and has no import
            // running is not enough to keep the server; a running import is, even without any
            // frame.
            if (!((s_Activity || busy) && (attached > 0 || !everAttached))) {
                TraceDebug(119, long(attached), Unused, 100000, nullptr);
                OccUtil::StopServer();
                return;
            }
        }
    });
    std::vector<std::thread> connections;
    while (!s_Stopping) {
        // Returns after 200 ms without a client, so that the loop sees a stop.
        VtnLocalSocket peer = listener.Accept(200);
        if (!peer.IsValid())
            continue;
        auto record = std::make_shared<OccThread>();
        record->socket = std::move(peer);
        {
            // Listed before its thread starts, so the watchdog and the shutdown below can find the
            // record from the beginning.
            std::lock_guard<std::mutex> guard(s_ServerLock);
            s_Threads.push_back(record);
        }
        s_Activity = 1;
        connections.emplace_back(ServeConnection, record);
    }
    // The order matters from here on: no new clients, then the open sockets are shut down so that
    // their threads leave the receive, then the threads are joined.
    listener.Close();
    {
        std::lock_guard<std::mutex> guard(s_ServerLock);
        for (auto& record : s_Threads)
            record->socket.Shutdown();
    }
    for (std::thread& t : connections)
        t.join();
    // Joined before the list is cleared for good; a std::thread still joinable at its destruction
    // would terminate the process.
    watchdog.join();
    {
        std::lock_guard<std::mutex> guard(s_ServerLock);
        s_Threads.clear();
    }
    return 0;
}
