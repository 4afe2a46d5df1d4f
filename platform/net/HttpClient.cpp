/*
 * Runs GET, HEAD and form POST requests on one libcurl easy handle per client, following redirects
 * itself one hop at a time instead of letting libcurl follow them. Perform loops over hops,
 * checking the scheme, the hop count and OnRedirect. PerformHop resets the handle, sets its
 * options and drives it through PerformWatched, which checks the abort and cancel flags at least
 * every 50 ms. The callbacks OnHeader, OnBody and OnProgress share one TTransfer with the hop:
 * each status line resets the reply state, only a 2xx body reaches Dest, and progress enforces the
 * stall and drip window. Exceptions raised inside callbacks are stored and rethrown once libcurl
 * returns.
 */
#include "platform/net/HttpClient.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <exception>
#include <mutex>
#include <optional>
#include <strings.h>

namespace {

// Guards GConnectTo, which SetHttpConnectToForTesting may replace while another client's hop
// copies it.
std::mutex GConnectToLock;
std::vector<std::string> GConnectTo;

void GlobalInit()
{
    static std::once_flag Once;
    // call_once runs the global init once per process, however many clients are built and on
    // whichever thread builds the first one.
    std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool HasWebScheme(const std::string& URL)
{
    return strncasecmp(URL.c_str(), "http://", 7) == 0 || strncasecmp(URL.c_str(), "https://", 8) == 0;
}

bool IsRedirect(long Code)
{
    // Only these five codes are followed. A 300 or 304 is neither followed nor thrown, so Perform
    // returns normally for it.
    return Code == 301 || Code == 302 || Code == 303 || Code == 307 || Code == 308;
}

// A curl string list freed with its owner.
struct TSList {
    curl_slist* List = nullptr;
    ~TSList() { curl_slist_free_all(List); }
    void Add(const std::string& S)
    {
        // On failure curl_slist_append returns null and keeps the old list, so List is replaced
        // only on success and the destructor still frees what was built.
        if (curl_slist* Next = curl_slist_append(List, S.c_str()))
            List = Next;
        else
            throw EOutOfMemory(u"Out of memory");
    }
};

using TClock = std::chrono::steady_clock;

} // namespace

void SetHttpConnectToForTesting(std::vector<std::string> Entries)
{
    std::lock_guard Lock(GConnectToLock);
    // Read by every client's next hop; a hop already running keeps the entries it copied.
    GConnectTo = std::move(Entries);
}

// What one hop's callbacks share with the request.
struct THttpClient::TTransfer {
    THttpClient* Client = nullptr;
    std::string URL;
    const std::string* PostBody = nullptr;
    TStream* Dest = nullptr;
    bool HeadOnly = false;

    // The reply being read; every status line starts a new one.
    long Status = 0;
    // -1 while no valid Content-Length has been seen for the current reply.
    Int64 Length = -1;
    std::string ContentType;
    bool Delivering = false; // the body goes to Dest and the work events
    // Body bytes of the current 2xx reply so far, compared with MaxContentBytes before each write.
    Int64 Received = 0;

    // The stall and drip watch.
    TClock::time_point WindowStart;
    curl_off_t WindowBytes = 0;
    bool TimedOut = false;
    bool Capped = false;
    // First exception from a callback; PerformHop rethrows it ahead of any libcurl result.
    std::exception_ptr Raised;
};

namespace {

using TTransfer = THttpClient::TTransfer;

} // namespace

THttpClient::THttpClient()
{
    GlobalInit();
    // Every hop reuses this one handle after curl_easy_reset.
    FCurl = curl_easy_init();
    if (!FCurl)
        throw EOutOfMemory(u"Out of memory");
}

THttpClient::~THttpClient()
{
    curl_easy_cleanup(static_cast<CURL*>(FCurl));
}

void THttpClient::Disconnect()
{
    // Only sets the flag; PerformWatched and OnProgress see it through Connected() and end the
    // transfer.
    FAbort = true;
}

bool THttpClient::Connected() const
{
    // Also false between hops and after a request, because FConnected is true only while
    // PerformWatched runs.
    return FConnected && !FAbort && !Cancelled();
}

std::string THttpClient::EncodeFormFields(const TStrings* Fields)
{
    std::string Body;
    if (!Fields)
        return Body;
    auto Escape = [](const std::string& S) {
        std::string Out;
        // Name and value are escaped separately, so the line "a b=c&d" becomes "a%20b=c%26d".
        char* E = curl_easy_escape(nullptr, S.data(), static_cast<int>(S.size()));
        if (!E)
            throw EOutOfMemory(u"Out of memory");
        Out = E;
        curl_free(E);
        return Out;
    };
    for (Integer I = 0; I < Fields->Count(); ++I) {
        std::string Line = StringToUTF8(Fields->Strings(I));
        size_t Eq = Line.find('=');
        if (!Body.empty())
            Body += '&';
        // A line without '=' becomes "name=" with an empty value. Only the first '=' splits, so
        // "k=a=b" gives "k=a%3Db".
        if (Eq == std::string::npos)
            Body += Escape(Line) + "=";
        else
            Body += Escape(Line.substr(0, Eq)) + "=" + Escape(Line.substr(Eq + 1));
    }
    return Body;
}

void THttpClient::Get(const String& URL, TStream* Dest)
{
    Perform(URL, nullptr, Dest, false);
}

void THttpClient::Head(const String& URL)
{
    Perform(URL, nullptr, nullptr, true);
}

void THttpClient::Post(const String& URL, const TStrings* Fields, TStream* Dest)
{
    // Body stays on this frame for the whole request; the transfer keeps only a pointer to it.
    std::string Body = EncodeFormFields(Fields);
    Perform(URL, &Body, Dest, false);
}

void THttpClient::Perform(const String& URL, const std::string* PostBody, TStream* Dest, bool HeadOnly)
{
    // Clears a Disconnect left from an earlier request. CancelFlag is not reset, so a set flag
    // also ends this request.
    FAbort = false;
    FResponseCode = 0;
    FContentLength = -1;
    FContentType.clear();
    TTransfer T;
    T.Client = this;
    T.URL = StringToUTF8(URL);
    T.PostBody = PostBody;
    T.Dest = Dest;
    T.HeadOnly = HeadOnly;
    // Hops counts the redirects already followed. With MaxRedirects 10, the eleventh redirect
    // throws.
    for (Integer Hops = 0;; ++Hops) {
        FURL = UTF8ToString(T.URL);
        if (!HasWebScheme(T.URL))
            throw EHttpSocketError(u"Only http and https addresses are opened: " + FURL, EPROTONOSUPPORT);
        PerformHop(T);
        char* Next = nullptr;
        // With FOLLOWLOCATION off, libcurl still reports where a Location header points. The
        // pointer is copied before the next hop resets the handle.
        curl_easy_getinfo(static_cast<CURL*>(FCurl), CURLINFO_REDIRECT_URL, &Next);
        if (IsRedirect(T.Status) && Next) {
            std::string NextURL = Next;
            if (Hops + 1 > MaxRedirects)
                throw EHttpLimitError(u"Too many redirects");
            if (!HasWebScheme(NextURL))
                throw EHttpSocketError(u"Only http and https addresses are opened: " + UTF8ToString(NextURL),
                    EPROTONOSUPPORT);
            // OnRedirect may change Handled either way. If no handler is set, HandleRedirects
            // alone decides.
            bool Handled = HandleRedirects;
            if (OnRedirect)
                OnRedirect(UTF8ToString(NextURL), Handled);
            if (!Handled)
                throw EHttpProtocolError(u"Redirect not followed: " + UTF8ToString(NextURL),
                    static_cast<int>(T.Status));
            // As browsers do: a form posted to a moved page is fetched
            // there; only 307 and 308 ask for the same method again.
            if (T.Status != 307 && T.Status != 308)
                T.PostBody = nullptr;
            T.URL = std::move(NextURL);
            continue;
        }
        // A redirect status without a usable target ends here too, as does any status of 400 or
        // above.
        if (T.Status >= 400 || IsRedirect(T.Status))
            throw EHttpProtocolError(UTF8ToString("HTTP/1.1 " + std::to_string(T.Status)), static_cast<int>(T.Status));
        return;
    }
}

namespace {

size_t OnHeader(char* Data, size_t Size, size_t Count, void* User)
{
    auto& T = *static_cast<TTransfer*>(User);
    size_t N = Size * Count;
    std::string_view Line(Data, N);
    try {
        if (Line.starts_with("HTTP/")) {
            // A new reply: an interim 100, a redirect, or the final one.
            size_t Sp = Line.find(' ');
            // Reads the three characters after the first space: "HTTP/1.1 404 Not Found" gives 404
            // and "HTTP/2 200" gives 200. A line with no space gives 0.
            T.Status = Sp == std::string_view::npos
                ? 0
                : std::strtol(std::string(Line.substr(Sp + 1, 3)).c_str(), nullptr, 10);
            // Keeps an interim 100's or a redirect's headers from reaching the final reply.
            T.Length = -1;
            T.ContentType.clear();
            T.Delivering = false;
            return N;
        }
        auto Field = [&](std::string_view Name) -> std::optional<std::string_view> {
            // Matches the name case-insensitively and refuses a line no longer than the name
            // itself.
            if (Line.size() <= Name.size() || strncasecmp(Line.data(), Name.data(), Name.size()) != 0)
                return std::nullopt;
            std::string_view V = Line.substr(Name.size());
            while (!V.empty() && (V.front() == ' ' || V.front() == '\t'))
                V.remove_prefix(1);
            while (!V.empty() && (V.back() == '\r' || V.back() == '\n' || V.back() == ' '))
                V.remove_suffix(1);
            return V;
        };
        if (auto V = Field("content-length:")) {
            char* End = nullptr;
            std::string S(*V);
            long long L = std::strtoll(S.c_str(), &End, 10);
            // Accepts only a whole non-negative number: "42" gives 42, while "42abc", an empty
            // value or "-1" leave -1.
            T.Length = (End && *End == 0 && !S.empty() && L >= 0) ? L : -1;
        } else if (auto V = Field("content-type:")) {
            T.ContentType = std::string(*V);
        } else if (Line == "\r\n" || Line == "\n") {
            // The headers are complete: a reply whose body is ours starts.
            if (T.Status >= 200 && T.Status < 300) {
                auto& C = *T.Client;
                T.Delivering = true;
                T.Received = 0;
                // Returning 0 makes libcurl fail the transfer, and Capped turns that into
                // EHttpLimitError. With a cap of 1000 and an announced 5000, no body byte is
                // taken.
                if (C.MaxContentBytes > 0 && T.Length > C.MaxContentBytes) {
                    T.Capped = true;
                    return 0;
                }
                if (C.OnWorkBegin)
                    C.OnWorkBegin(THttpWorkMode::Read, T.Length);
            }
        }
        return N;
    } catch (...) {
        // Exceptions must not unwind through libcurl's C frames, so the exception is kept and 0
        // aborts the transfer.
        T.Raised = std::current_exception();
        return 0;
    }
}

size_t OnBody(char* Data, size_t Size, size_t Count, void* User)
{
    auto& T = *static_cast<TTransfer*>(User);
    size_t N = Size * Count;
    if (!T.Delivering)
        return N; // a redirect's or an error's body
    try {
        auto& C = *T.Client;
        // Checked before writing, so Dest never gets more than the cap. With a cap of 100, 60
        // bytes already received and a 50-byte chunk, none of that chunk is written.
        if (C.MaxContentBytes > 0 && T.Received + static_cast<Int64>(N) > C.MaxContentBytes) {
            T.Capped = true;
            return 0;
        }
        if (T.Dest)
            T.Dest->WriteBuffer(Data, static_cast<Int64>(N));
        T.Received += static_cast<Int64>(N);
        if (C.OnWork)
            C.OnWork(THttpWorkMode::Read, T.Received);
        return N;
    } catch (...) {
        T.Raised = std::current_exception();
        return 0;
    }
}

// Runs the transfer on a multi handle of its own, looking at the client's
// abort and cancel flags between waits of at most 50 ms: libcurl calls its
// progress function about once a second while nothing moves, so a cancel
// of a request to a silent server would wait that long.
CURLcode PerformWatched(CURL* H, const THttpClient& Client)
{
    // Without a multi handle, the blocking perform runs and only OnProgress watches the flags.
    CURLM* M = curl_multi_init();
    if (!M)
        return curl_easy_perform(H);
    CURLcode Result = CURLE_OK;
    if (curl_multi_add_handle(M, H) != CURLM_OK) {
        curl_multi_cleanup(M);
        return curl_easy_perform(H);
    }
    int Running = 1;
    while (Running) {
        if (curl_multi_perform(M, &Running) != CURLM_OK) {
            Result = CURLE_FAILED_INIT;
            break;
        }
        if (!Running)
            break;
        // Checked between each perform step and the next wait, so a Disconnect ends the loop
        // within about 50 ms.
        if (!Client.Connected()) {
            Result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_poll(M, nullptr, 0, 50, nullptr) != CURLM_OK) {
            Result = CURLE_FAILED_INIT;
            break;
        }
    }
    int Left = 0;
    // The easy handle's own outcome, such as a time-out or a callback's abort, comes from its DONE
    // message. When the loop broke on an abort, no message is queued and Result stays as the loop
    // set it.
    while (CURLMsg* Msg = curl_multi_info_read(M, &Left))
        if (Msg->msg == CURLMSG_DONE && Msg->easy_handle == H)
            Result = Msg->data.result;
    curl_multi_remove_handle(M, H);
    curl_multi_cleanup(M);
    return Result;
}

int OnProgress(void* User, curl_off_t DlTotal, curl_off_t DlNow, curl_off_t UlTotal, curl_off_t UlNow)
{
    auto& T = *static_cast<TTransfer*>(User);
    auto& C = *T.Client;
    // A nonzero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK.
    if (!C.Connected())
        return 1;
    if (C.ReadTimeout <= 0)
        return 0;
    // Every window of ReadTimeout must bring a rate's worth of bytes: a
    // stall ends, and so does a drip that would never end.
    auto Now = TClock::now();
    // Upload and download are counted together, so a slowly sent POST body also keeps the window
    // open.
    curl_off_t Moved = DlNow + UlNow;
    // At 100 bytes/s and 60000 ms a window needs 6000 bytes. The floor of 1 still catches a total
    // stall when MinBytesPerSecond is 0.
    curl_off_t Needed = std::max<curl_off_t>(1, static_cast<curl_off_t>(C.MinBytesPerSecond) * C.ReadTimeout / 1000);
    if (Moved - T.WindowBytes >= Needed) {
        T.WindowStart = Now;
        T.WindowBytes = Moved;
    } else if (Now - T.WindowStart >= std::chrono::milliseconds(C.ReadTimeout)) {
        T.TimedOut = true;
        return 1;
    }
    return 0;
}

curl_socket_t OnOpenSocket(void*, curlsocktype, curl_sockaddr* Address)
{
    // The weak symbol is null when no program defines it, and then every address is let through.
    // CURL_SOCKET_BAD fails the connect.
    if (x_net_socket_allowed && !x_net_socket_allowed(&Address->addr))
        return CURL_SOCKET_BAD;
    return socket(Address->family, Address->socktype, Address->protocol);
}

} // namespace

void THttpClient::PerformHop(TTransfer& T)
{
    CURL* H = static_cast<CURL*>(FCurl);
    // Clears every option the previous hop set, including POST fields and NOBODY, so each hop sets
    // all of them again.
    curl_easy_reset(H);
    T.Status = 0;
    T.Length = -1;
    T.ContentType.clear();
    T.Delivering = false;
    T.WindowStart = TClock::now();
    T.WindowBytes = 0;

    // The buffer lives on this frame and is detached from the handle right after the transfer,
    // before the frame ends.
    char ErrorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(H, CURLOPT_ERRORBUFFER, ErrorText);
    curl_easy_setopt(H, CURLOPT_URL, T.URL.c_str());
    curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(H, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Perform follows redirects itself so that each hop passes the scheme, hop-count and
    // OnRedirect checks.
    curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(H, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(H, CURLOPT_SSL_VERIFYHOST, 2L);
    if (ReadTimeout > 0)
        curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ReadTimeout));
    if (TotalTimeout > 0)
        curl_easy_setopt(H, CURLOPT_TIMEOUT_MS, static_cast<long>(TotalTimeout));
    if (MaxContentBytes > 0)
        curl_easy_setopt(H, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxContentBytes));
    if (!Referer.empty())
        curl_easy_setopt(H, CURLOPT_REFERER, StringToUTF8(Referer).c_str());
    if (!UserAgent.empty())
        curl_easy_setopt(H, CURLOPT_USERAGENT, StringToUTF8(UserAgent).c_str());

    // An empty proxy turns off the environment's proxies too.
    std::string ProxyURL, ProxyUser, ProxyPassword;
    // If Enabled is set but Server is empty, ProxyURL stays empty and no proxy is used.
    if (Proxy.Enabled && !Proxy.Server.empty()) {
        ProxyURL = StringToUTF8(Proxy.Server);
        if (Proxy.Port > 0)
            curl_easy_setopt(H, CURLOPT_PROXYPORT, static_cast<long>(Proxy.Port));
        ProxyUser = StringToUTF8(Proxy.UserName);
        ProxyPassword = StringToUTF8(Proxy.Password);
        if (!ProxyUser.empty()) {
            curl_easy_setopt(H, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
            curl_easy_setopt(H, CURLOPT_PROXYPASSWORD, ProxyPassword.c_str());
        }
    }
    // Set on every hop, even when empty, because an empty proxy string tells libcurl to ignore the
    // environment's proxy variables.
    curl_easy_setopt(H, CURLOPT_PROXY, ProxyURL.c_str());

    // Copied under the lock; the list is freed when this hop returns.
    TSList ConnectTo;
    {
        std::lock_guard Lock(GConnectToLock);
        for (const auto& E : GConnectTo)
            ConnectTo.Add(E);
    }
    if (ConnectTo.List)
        curl_easy_setopt(H, CURLOPT_CONNECT_TO, ConnectTo.List);

    // HEAD wins over a post body.
    if (T.HeadOnly)
        curl_easy_setopt(H, CURLOPT_NOBODY, 1L);
    else if (T.PostBody) {
        // The explicit size keeps libcurl from measuring the body as a C string. PostBody must
        // outlive the hop, and Perform's caller holds it.
        curl_easy_setopt(H, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(T.PostBody->size()));
        curl_easy_setopt(H, CURLOPT_POSTFIELDS, T.PostBody->data());
    }
    curl_easy_setopt(H, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(H, CURLOPT_HEADERDATA, &T);
    curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(H, CURLOPT_WRITEDATA, &T);
    curl_easy_setopt(H, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(H, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(H, CURLOPT_XFERINFODATA, &T);
    curl_easy_setopt(H, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);

    // Connected() reports true only while this transfer runs.
    FConnected = true;
    CURLcode Result = PerformWatched(H, *this);
    FConnected = false;
    curl_easy_setopt(H, CURLOPT_ERRORBUFFER, nullptr);

    long Code = 0;
    // The status of the last reply libcurl read on this hop.
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &Code);
    FResponseCode = static_cast<Integer>(Code);
    FContentLength = T.Length;
    FContentType = UTF8ToString(T.ContentType);

    // A handler's exception wins over every other outcome.
    if (T.Raised)
        std::rethrow_exception(T.Raised);
    if (Result == CURLE_OK) {
        // Only a 2xx body that reached delivery gets OnWorkEnd.
        if (T.Delivering && OnWorkEnd)
            OnWorkEnd(THttpWorkMode::Read);
        return;
    }
    // Order matters. OnProgress's time-out also aborts by callback, so TimedOut is checked before
    // the abort flags, and the cap comes first of all.
    if (T.Capped || Result == CURLE_FILESIZE_EXCEEDED)
        throw EHttpLimitError(u"The reply is larger than allowed");
    if (T.TimedOut || Result == CURLE_OPERATION_TIMEDOUT)
        throw EHttpSocketError(u"Read timed out", ETIMEDOUT);
    if (FAbort || Cancelled())
        throw EHttpSocketError(u"Connection closed", ECONNABORTED);
    long OsError = 0;
    curl_easy_getinfo(H, CURLINFO_OS_ERRNO, &OsError);
    // Prefers libcurl's detailed message and falls back to the generic text for the code.
    std::string Text = ErrorText[0] ? ErrorText : curl_easy_strerror(Result);
    throw EHttpSocketError(UTF8ToString(Text), static_cast<int>(OsError));
}
