// The request and reply protocol of the content servers: server entries
// and lists (with the built-in defaults), the writers of request
// parameters and the service that makes them, and the parser of the
// tag-framed reply.
//
//     IPtr<IXHTTPParamsWriter> W = GetHTTPParamsService()->CreatePostWriter();
//     W->AddApp(u"lumeno", u"pq", u"toc")->Add(u"idw", u"3");
//     Filer->Params()->SetText(W->GetText());
//
//     TOwnedPtr<TXNetDataFiler> Reply(New<TXNetDataFiler>());
//     Client.Post(URL, Fields, Reply->Response());
//     if (Reply->Parse()) ... Reply->Payload() ...
#pragma once
#include "framework/core/XCore.Classes.h"
#include "framework/core/XCore.Collections.h"
#include "framework/core/XCore.Strings.h"
#include "framework/core/XSpark.App.h"
#include "platform/rtl/StringList.h"

class TXServiceManager;

// The HTTP headers every request to the content servers carries.
extern const char16_t* const XNetReferer; // "XNet Client 1.0"
extern const char16_t* const XNetUserAgent;
// Caps of what one request keeps in memory: one reply or memory transfer,
// and all of them together.
inline constexpr Int64 XNetMaxReplyBytes = Int64(64) << 20;
inline constexpr Int64 XNetMaxRequestBytes = Int64(256) << 20;

class TXServerItem : public TXCollectionItem {
    X_CLASS(TXServerItem, TXCollectionItem)
public:
    // Host name without scheme and without the leading "www.".
    const String& Domain() const { return FDomain; }
    void SetDomain(const String& Value) { FDomain = Value; }
    // "http://www." + Domain.
    String GetURL() const;
    bool AssignFrom(TPersistent* Source) override;
    String GetDisplayName() override { return FDomain; }

private:
    String FDomain;
};

class TXServers : public TXCollection<TXServerItem> {
    X_CLASS(TXServers, TXCollection<TXServerItem>)
public:
    using inherited::Create;

    // Set by a refresh that reloaded the list; cleared when a request starts.
    bool Changed = false;
    // AppendFrom sorts the list afterwards by name when set.
    bool Sorted = false;

    // An entry whose Domain is the UTF-8 text of CodedEntry's octal
    // groups (four digits a byte).
    TXServerItem* AddCodedServer(const char* CodedEntry);
    TXServerItem* AddServer(const String& Domain);
    // Every Domain followed by CR LF.
    String ToString() const;
    void AppendFrom(TCollection* Source);
};

// True when Text begins with "http://" (case-sensitive).
bool IsHttpURL(StringView Text);

// ---- request parameters ----

struct IXHTTPParamsWriter : IInterface {
    X_GUID("{6E066971-2DB9-417E-8103-C34F3C16B65D}")
    virtual IXHTTPParamsWriter* Add(const String& Name, const String& Value) = 0;
    // "lg", "lgiso", "loc", "locp", "lociso".
    virtual IXHTTPParamsWriter* AddLanguage() = 0;
    // "scr", "scrr".
    virtual IXHTTPParamsWriter* AddScreen() = 0;
    virtual IXHTTPParamsWriter* AddVersion() = 0;
    virtual IXHTTPParamsWriter* AddLanguageAndScreen() = 0;
    // "app", "release", "cgi", then the language group.
    virtual IXHTTPParamsWriter* AddApp(const String& App, const String& Release, const String& Cgi) = 0;
    virtual String GetText() = 0;
};

class TXCustomHTTPParamsWriter : public TXManagedObject, public IXHTTPParamsWriter {
    X_CLASS(TXCustomHTTPParamsWriter, TXManagedObject)
    X_INTERFACES(TXCustomHTTPParamsWriter, IXHTTPParamsWriter)
public:
    X_FORWARD_IINTERFACE(TXManagedObject)
    IXHTTPParamsWriter* AddLanguage() override;
    IXHTTPParamsWriter* AddScreen() override;
    IXHTTPParamsWriter* AddVersion() override;
    IXHTTPParamsWriter* AddLanguageAndScreen() override;
    IXHTTPParamsWriter* AddApp(const String& App, const String& Release, const String& Cgi) override;
};

// "Name=Value" lines into a list it does not own. Nothing is escaped.
class TXPostParamsStringsWriter : public TXCustomHTTPParamsWriter {
    X_CLASS(TXPostParamsStringsWriter, TXCustomHTTPParamsWriter)
public:
    void SetList(TStrings* AList) { FList = AList; }
    IXHTTPParamsWriter* Add(const String& Name, const String& Value) override;
    // Every line followed by CR LF.
    String GetText() override;

protected:
    TStrings* FList = nullptr;
};

// The same over a list of its own.
class TXPostParamsWriter : public TXPostParamsStringsWriter {
    X_CLASS(TXPostParamsWriter, TXPostParamsStringsWriter)
public:
    void Init() override;

private:
    TOwnedPtr<TStringList> FOwnList;
};

// A query text: "a=1&b=x y", nothing escaped.
class TXGetParamsWriter : public TXCustomHTTPParamsWriter {
    X_CLASS(TXGetParamsWriter, TXCustomHTTPParamsWriter)
public:
    void SetText(const String& Value) { FText = Value; }
    IXHTTPParamsWriter* Add(const String& Name, const String& Value) override;
    String GetText() override { return FText; }

private:
    String FText;
};

struct IXHTTPParamsService : IInterface {
    X_GUID("{541D22B2-C37E-4976-BCC4-70764FDB1801}")
    // Clears List first.
    virtual IPtr<IXHTTPParamsWriter> CreateListWriter(TStrings* List) = 0;
    virtual IPtr<IXHTTPParamsWriter> AttachListWriter(TStrings* List) = 0;
    // Line may hold several "name=value" lines.
    virtual IPtr<IXHTTPParamsWriter> CreatePostWriterWith(const String& Line) = 0;
    virtual IPtr<IXHTTPParamsWriter> CreatePostWriter() = 0;
    virtual IPtr<IXHTTPParamsWriter> CreateGetWriter() = 0;
    virtual IPtr<IXHTTPParamsWriter> CreateGetWriterWith(const String& Query) = 0;
};

class TXHTTPParamsService : public TXManagedObject, public IXHTTPParamsService {
    X_CLASS(TXHTTPParamsService, TXManagedObject)
    X_INTERFACES(TXHTTPParamsService, IXHTTPParamsService)
public:
    X_FORWARD_IINTERFACE(TXManagedObject)
    IPtr<IXHTTPParamsWriter> CreateListWriter(TStrings* List) override;
    IPtr<IXHTTPParamsWriter> AttachListWriter(TStrings* List) override;
    IPtr<IXHTTPParamsWriter> CreatePostWriterWith(const String& Line) override;
    IPtr<IXHTTPParamsWriter> CreatePostWriter() override;
    IPtr<IXHTTPParamsWriter> CreateGetWriter() override;
    IPtr<IXHTTPParamsWriter> CreateGetWriterWith(const String& Query) override;
};


// ---- the network service registry ----

// A new list of the built-in default servers (the caller owns it).
TXServers* CreateDefaultServers();
// The registry takes List, freeing the list registered before.
void RegisterServerList(TXServers* List);
TXServers* FindServerList();
IPtr<IXHTTPParamsService> GetHTTPParamsService();
// The registry itself (exists while the unit is initialised).
TXServiceManager* NetServices();

// ---- the reply ----

class TXNetDataFiler : public TXObject {
    X_CLASS(TXNetDataFiler, TXObject)
public:
    void Create() override;

    // The HTTP client writes the reply body here.
    TXRawStringStream* Response() const { return FResponse.get(); }
    // 0 no valid reply, 1 success, 2 quiet end, 3 the server reported failure.
    Byte Status() const { return FStatus; }
    Byte Format() const { return FFormat; }
    // The decoded "cgi_data".
    const RawBytes& Payload() const { return FPayload; }

    // Reads the reply in Response, records the thread's error code (-1 for
    // a quiet end, 1003 for a server failure, 44 for an unreadable reply)
    // and empties Response. True for status 1 and 2.
    bool Parse();
    // The same over bytes given.
    bool ParseBytes(std::string_view Reply);

private:
    TOwnedPtr<TXRawStringStream> FResponse;
    Byte FStatus = 0;
    Byte FFormat = 0;
    RawBytes FPayload;
};

// Format 1 of a payload: 8, 10, 13 and 32 stand for themselves, every other
// position starts a two-digit group of base 25 ("0".."9", "A".."O") whose
// value is a character, written in UTF-8. A group with a negative value
// gives U+FFFD; a lone last character is dropped.
RawBytes DecodeRadix25(std::string_view Coded);
// The inverse, for tests and servers of ours: characters up to 624.
RawBytes EncodeRadix25(const String& Text);
