// The reply of a content server as the parser gets it, and its payload as a
// server list (the refresh loads it so).
#include "platform/rtl/testing/FuzzTarget.h"
#include "framework/core/XCore.Errors.h"
#include "framework/core/XCore.XMLObjects.Filer.h"
#include "online/XNetClasses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    // Keeps a view of the raw input, which later bounds the payload length.
    const std::string_view Reply(reinterpret_cast<const char*>(Data), Size);
    TOwnedPtr<TXNetDataFiler> Filer(New<TXNetDataFiler>());
    // The whole input is handed over as the response body before Parse runs.
    Filer->Response()->Write(Data, Int64(Size));
    const bool Ok = Filer->Parse();
    // Parse must use up the response buffer completely and leave status and format no higher than
    // 3.
    if (Filer->Response()->Size() != 0 || Filer->Status() > 3 || Filer->Format() > 3)
        __builtin_trap();
    // Parse succeeds exactly when the status is 1 or 2, so a code 3 reply, like the "failed" seed,
    // counts as failure. For the bound below: a 100-byte reply allows at most 100*3/2+3 = 153
    // payload bytes.
    if (Ok != (Filer->Status() == 1 || Filer->Status() == 2))
        __builtin_trap();
    // The payload is never longer than the reply, nor (decoded) than
    // three bytes a group.
    if (Filer->Payload().size() > Reply.size() * 3 / 2 + 3)
        __builtin_trap();
    // Only a successful status 1 reply is loaded as a server list; the result of the load is not
    // checked.
    if (Ok && Filer->Status() == 1) {
        TOwnedPtr<TXServers> Servers(New<TXServers>(static_cast<TPersistent*>(nullptr)));
        FilerLoadFromString(Filer->Payload(), TXMLFiler::StaticClass(), Servers.get(), false, nullptr);
    }
    // Clears any error recorded by the parse or the load, so each input starts without one.
    ClearXError();
    return 0;
}

void FuzzSeeds(TFuzzSeeds& Seeds)
{
    // The prefix shared by the seeds that carry a payload; the format digit and the rest follow
    // it.
    const std::string Status = "<cgi_status><code>1</code><format>";
    // A format 0 payload followed by a second closing cgi_data tag, so the seed exercises where
    // the payload ends.
    Seeds.Add("plain", Status + "0</format></cgi_status><cgi_data>A</cgi_data>B</cgi_data>");
    Seeds.Add("radix25",
        Status + "1</format></cgi_status><cgi_data>" + EncodeRadix25(u"Gr\u00fc\u00dfe\r\n x") + "</cgi_data>");
    // Replies with a status only, no format and no data: code 2 must parse as success and code 3
    // as failure.
    Seeds.Add("quiet", "<cgi_status><code>2</code></cgi_status>");
    Seeds.Add("failed", "<cgi_status><code>3</code></cgi_status>");
    TOwnedPtr<TXServers> List(New<TXServers>(static_cast<TPersistent*>(nullptr)));
    List->AddServer(u"a.example.invalid");
    List->AddServer(u"b.example.invalid");
    TOwnedPtr<TMemoryStream> Xml(New<TMemoryStream>());
    FilerSaveToStream(Xml.get(), TXMLFiler::StaticClass(), List.get(), false, nullptr);
    const Testing::Bytes B = Testing::StreamBytes(Xml.get());
    // A real server list saved through the XML filer and wrapped as a status 1, format 0 reply, so
    // the server-list load gets valid input.
    Seeds.Add("servers",
        Status + "0</format></cgi_status><cgi_data>" + std::string(B.begin(), B.end()) + "</cgi_data>");
}
