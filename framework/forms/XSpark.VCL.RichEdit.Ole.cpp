/*
 * Gives the rich edit control an OLE-style object layer over its own document engine: pictures,
 * other objects and links to files or addresses in the document are wrapped as in-memory OLE
 * objects, each tied to a client site that the document keeps in the object's Live field. The
 * container (IRichEditOle) maps object indexes to the positions of object marks in the text and
 * makes sites the first time they are asked for. Whenever an object's aspect or source changes, it
 * writes the object back into the text through ShownObject and the editor's ReplaceObject. The
 * property and link dialogs reach objects through the UI info classes, whose changes flow back
 * through SaveObject or SetDvaspect on the selected object. The control opens the container with
 * OpenObjects, closes its objects and detaches their sites with CloseObjects, and builds its verb
 * menu and Paste Special from the same pieces.
 */
#include "framework/forms/XSpark.VCL.RichEdit.Ole.h"
#include "framework/forms/XForms.MessageBox.h"
#include "framework/forms/XSpark.VCL.RichEdit.OleDlg.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/PngImage.h"
#include "platform/richedit/RichEditWindow.h"
#include "platform/richedit/RichObjects.h"
#include "platform/richedit/RichPicture.h"
#include "platform/richedit/RtfReader.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Clipboard.h"
#include "platform/win/ShellExecute.h"
#include "platform/vcl/Menus.h"
#include <filesystem>
#include <fstream>

// The function-local static registers the format on the first call only; every later call returns
// the same id.
UINT CF_OBJECTDESCRIPTOR()
{
    static const UINT Format = RegisterClipboardFormat(u"Object Descriptor");
    return Format;
}

UINT CF_EMBEDDEDOBJECT()
{
    static const UINT Format = RegisterClipboardFormat(u"Embedded Object");
    return Format;
}

UINT CF_LINKSOURCE()
{
    static const UINT Format = RegisterClipboardFormat(u"Link Source");
    return Format;
}

namespace {

// Registered when the unit starts, as the clipboard's readers expect.
[[maybe_unused]] const bool FormatsRegistered = CF_OBJECTDESCRIPTOR() && CF_EMBEDDEDOBJECT() && CF_LINKSOURCE();

// The classes of the engine's objects.
constexpr TGUID CLSID_RichPicture = TGUID::Parse("{6D1A0C2E-3B4F-4E58-9A61-0C7E2B9D4F10}");
constexpr TGUID CLSID_RichLink = TGUID::Parse("{6D1A0C2E-3B4F-4E58-9A61-0C7E2B9D4F11}");
constexpr TGUID CLSID_RichObject = TGUID::Parse("{6D1A0C2E-3B4F-4E58-9A61-0C7E2B9D4F12}");

// A linked file is read for its picture only up to this size.
constexpr std::uintmax_t MaxLinkedPictureBytes = 32u << 20;

// The document object an object of the engine shows for an aspect.
struct IXRichObject : IInterface {
    X_GUID("{6D1A0C2E-3B4F-4E58-9A61-0C7E2B9D4F20}")
    virtual TRichObject DocumentObject(DWORD Aspect) = 0;
};

// Storage whose only content is a growable memory stream; it is made fresh for each object and
// never touches disk.
class TXMemoryStorage : public TInterfacedObject, public IStorage {
    X_CLASS(TXMemoryStorage, TInterfacedObject)
    X_INTERFACES(TXMemoryStorage, IStorage)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    // The stream exists only after Create, so Stream() returns null on an instance that was never
    // created.
    void Create() override { FStream = MakeOwned<TBytesStream>(); }
    TStream* Stream() override { return FStream.get(); }

private:
    TOwnedPtr<TBytesStream> FStream;
};

X_REGISTER_CLASS(TXMemoryStorage)

RawBytes PngBytes(TGraphic* Graphic)
{
    // Converts any graphic to PNG by assigning it to a PNG image and saving that into a memory
    // stream, then copies the stream's bytes out.
    TOwnedPtr<TPngImage> Png(MakeOwned<TPngImage>());
    Png->Assign(Graphic);
    TBytesStream S;
    S.Create();
    Png->SaveToStream(&S);
    return RawBytes(static_cast<const char*>(S.Memory()), size_t(S.Size()));
}

TRichPicture PictureOfBytes(RawBytes Bytes)
{
    TRichPicture P;
    // The format is chosen from the leading signature bytes alone; any other data leaves Format at
    // rpfNone and is rejected below.
    if (Bytes.starts_with("\x89PNG"))
        P.Format = rpfPng;
    else if (Bytes.starts_with("\xFF\xD8"))
        P.Format = rpfJpeg;
    P.Data = std::move(Bytes);
    // An empty picture comes back both for an unknown format and for data whose size cannot be
    // read, so callers test only Format.
    if (P.Format == rpfNone || !ReadPictureSize(P))
        return {};
    return P;
}

// What a path or an address is called in a label: its last part.
String SourceName(const String& Source)
{
    String Name = Source;
    while (Name.size() > 1 && Name.back() == u'/')
        Name.pop_back();
    const size_t Slash = Name.find_last_of(u"/\\");
    // With no separator, or with one in last place, the whole name is returned; "/docs/a.png"
    // gives "a.png".
    return Slash == String::npos || Slash + 1 >= Name.size() ? Name : Name.substr(Slash + 1);
}

bool IsAddress(const String& Source)
{
    const size_t Colon = Source.find(u"://");
    return Colon != String::npos && Colon > 1;
}

// The picture a linked file holds, when it is one (read within a bound).
TRichPicture LinkedPicture(const String& Source)
{
    // Addresses are never fetched; only local files can supply a picture.
    if (IsAddress(Source))
        return {};
    // The size test runs before anything is read, so a file over 32 MiB (32 << 20 bytes), a
    // non-regular path or any filesystem error gives no picture.
    std::error_code Error;
    const std::filesystem::path Path(StringToUTF8(Source));
    if (!std::filesystem::is_regular_file(Path, Error) ||
        std::filesystem::file_size(Path, Error) > MaxLinkedPictureBytes || Error)
        return {};
    std::ifstream In(Path, std::ios::binary);
    RawBytes Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The count is checked again after reading, because the file can change between the size query
    // and the read.
    if (Bytes.size() > MaxLinkedPictureBytes)
        return {};
    return PictureOfBytes(std::move(Bytes));
}

// The OLE face of a document object that is not a link: it hands out the object's picture as a
// metafile-picture medium, keeps a list of cache entries, and, for subclasses that allow it, an
// icon that replaces the picture when the aspect is DVASPECT_ICON.
class TXRichOleObject : public TInterfacedObject,
                        public IOleObject,
                        public IDataObject,
                        public IOleCache,
                        public IXRichObject {
    X_CLASS(TXRichOleObject, TInterfacedObject)
    X_INTERFACES(TXRichOleObject, IOleObject, IDataObject, IOleCache, IXRichObject)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    void Create(const TRichObject& Object)
    {
        FObject = Object;
        // The copy drops the document's site reference, so the OLE object never holds the site
        // that holds it.
        FObject.Live = nullptr;
    }

    HRESULT DoVerb(Integer Verb, IOleClientSite*, HWND, const TRect&) override
    {
        // Only OLEIVERB_SHOW succeeds, and it does nothing; every other verb fails with
        // OLEOBJ_E_NOVERBS.
        return Verb == OLEIVERB_SHOW ? S_OK : OLEOBJ_E_NOVERBS;
    }
    HRESULT Close(DWORD) override { return S_OK; }
    HRESULT GetUserClassID(TGUID& Clsid) override
    {
        Clsid = FObject.Kind == rokPicture ? CLSID_RichPicture : CLSID_RichObject;
        return S_OK;
    }
    HRESULT GetUserType(DWORD, String& UserType) override
    {
        // Pictures report "Picture"; other objects report the class name stored in the object, and
        // "Object" when that is empty.
        UserType = FObject.Kind == rokPicture ? String(u"Picture") : ObjectClassName(FObject);
        if (UserType.empty())
            UserType = u"Object";
        return S_OK;
    }
    HRESULT EnumVerbs(std::vector<OLEVERB>& Verbs) override
    {
        // An empty list means the verb menu shows no verb items for such an object.
        Verbs.clear();
        return S_OK;
    }
    HRESULT Update() override { return S_OK; }

    HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) override
    {
        // The format is checked first, so a caller asking for the icon before one was set gets
        // E_FAIL rather than an empty medium.
        if (QueryGetData(Format) != S_OK)
            return E_FAIL;
        Medium = {};
        Medium.tymed = TYMED_MFPICT;
        Medium.hMetaFilePict = Picture(Format.dwAspect);
        // A picture whose format is rpfNone counts as no data even though the format matched.
        return Medium.hMetaFilePict.Format == rpfNone ? E_FAIL : S_OK;
    }
    HRESULT QueryGetData(const FORMATETC& Format) override
    {
        // Only the metafile-picture format is served: the content aspect always, the icon aspect
        // only once SetData has stored an icon.
        return Format.cfFormat == CF_METAFILEPICT &&
                (Format.dwAspect == DVASPECT_CONTENT || (Format.dwAspect == DVASPECT_ICON && !FIcon.Data.empty()))
            ? S_OK
            : E_FAIL;
    }

    HRESULT Cache(const FORMATETC& Format, DWORD Advf, DWORD& Connection) override
    {
        // Only what can be drawn again from its source may show as an
        // icon: the icon would otherwise be all a saved document keeps.
        if (Format.dwAspect == DVASPECT_ICON && !IconViewable())
            return OLE_E_NOCACHE;
        // Entries are only recorded; no data is kept here, and the picture served is always read
        // from FObject or FIcon.
        STATDATA Entry;
        Entry.formatetc = Format;
        Entry.advf = Advf;
        // Connections count up from 1, so each one is unique within this object and 0 never names
        // an entry.
        Entry.dwConnection = Connection = ++FLastConnection;
        FCache.push_back(Entry);
        return S_OK;
    }
    HRESULT Uncache(DWORD Connection) override
    {
        // Only the first entry with the connection is removed; an unknown connection gives
        // E_INVALIDARG.
        for (auto It = FCache.begin(); It != FCache.end(); ++It)
            if (It->dwConnection == Connection) {
                FCache.erase(It);
                return S_OK;
            }
        return E_INVALIDARG;
    }
    HRESULT EnumCache(std::vector<STATDATA>& Entries) override
    {
        Entries = FCache;
        return S_OK;
    }
    HRESULT SetData(const FORMATETC& Format, const STGMEDIUM& Medium) override
    {
        // The icon is accepted only as a metafile picture and only where IconViewable is true, the
        // same rule Cache enforces.
        if (Format.dwAspect != DVASPECT_ICON || Medium.tymed != TYMED_MFPICT || !IconViewable())
            return E_INVALIDARG;
        FIcon = Medium.hMetaFilePict;
        return S_OK;
    }

    TRichObject DocumentObject(DWORD Aspect) override
    {
        TRichObject Object = FObject;
        // For the icon aspect the document's object carries the icon picture in place of its
        // content; other aspects keep the stored picture.
        if (Aspect == DVASPECT_ICON)
            SetObjectPicture(Object, Picture(Aspect));
        return Object;
    }

protected:
    // False here, so plain objects refuse both the icon cache and the icon data.
    virtual bool IconViewable() const { return false; }
    // The icon aspect returns FIcon as it stands, which is empty until SetData stores one.
    virtual TRichPicture Picture(DWORD Aspect) { return Aspect == DVASPECT_ICON ? FIcon : FObject.Picture; }

    // The document object this OLE object shows, held with Live cleared.
    TRichObject FObject;
    // The icon set through SetData; its empty Data marks that none was given.
    TRichPicture FIcon;

private:
    // The entries added by Cache, in the order they were made.
    std::vector<STATDATA> FCache;
    DWORD FLastConnection = 0;
};

X_REGISTER_CLASS(TXRichOleObject)

// A link to a file or an address. Its content is the file's picture when
// it is one, else its icon with its name; its verbs open the source with
// the desktop's opener (as one argument: a program is never started).
class TXRichOleLink : public TXRichOleObject, public IOleLink {
    X_CLASS(TXRichOleLink, TXRichOleObject)
    X_INTERFACES(TXRichOleLink, IOleLink)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    // A new link reads its content at once through Update, so it starts with the file's picture or
    // an icon with the source's name.
    void Create(const String& Source)
    {
        inherited::Create(TRichObject());
        FSource = Source;
        Update();
    }
    // A link of a document: it shows the picture it was saved with until
    // it is updated.
    void Create(const String& Source, const TRichObject& Saved)
    {
        // Update is not called here, so the source is not read until a later Update.
        inherited::Create(Saved);
        FSource = Source;
    }

    HRESULT DoVerb(Integer Verb, IOleClientSite*, HWND, const TRect&) override
    {
        // Both the primary verb and show do the same thing: open the source.
        if (Verb != OLEIVERB_PRIMARY && Verb != OLEIVERB_SHOW)
            return OLEOBJ_E_NOVERBS;
        // A result above 32 is taken as success; anything else, including a missing source, gives
        // E_FAIL.
        return OpenDocument(FSource) > 32 ? S_OK : E_FAIL;
    }
    HRESULT GetUserClassID(TGUID& Clsid) override
    {
        Clsid = CLSID_RichLink;
        return S_OK;
    }
    HRESULT GetUserType(DWORD Form, String& UserType) override
    {
        // The short form is always "Link"; the full form names the source's last part, such as
        // "Link to a.png".
        UserType = Form == USERCLASSTYPE_SHORT ? String(u"Link") : u"Link to " + SourceName(FSource);
        return S_OK;
    }
    HRESULT EnumVerbs(std::vector<OLEVERB>& Verbs) override
    {
        // The single Open verb is primary and marked for the container menu, so the verb menu
        // shows it as the default item.
        Verbs.assign(1,
            OLEVERB { OLEIVERB_PRIMARY, u"&Open", 0, OLEVERBATTRIB_NEVERDIRTIES | OLEVERBATTRIB_ONCONTAINERMENU });
        return S_OK;
    }
    HRESULT Update() override
    {
        // The source is read again on each call, so a file that stopped being a picture turns into
        // an icon.
        TRichPicture Content = LinkedPicture(FSource);
        if (Content.Format == rpfNone)
            Content = MakeIconPicture(SourceName(FSource));
        // FObject is rebuilt from the source and content, replacing any picture the link was saved
        // with.
        FObject = MakeLinkObject(FSource, Content);
        return S_OK;
    }

    HRESULT SetUpdateOptions(DWORD Options) override
    {
        // Only these two options are kept; any other value leaves the current one.
        if (Options != OLEUPDATE_ALWAYS && Options != OLEUPDATE_ONCALL)
            return E_INVALIDARG;
        FUpdateOptions = Options;
        return S_OK;
    }
    HRESULT GetUpdateOptions(DWORD& Options) override
    {
        Options = FUpdateOptions;
        return S_OK;
    }
    HRESULT SetSourceDisplayName(const String& DisplayName) override
    {
        // An empty name is refused, so a link always keeps a source; the content is not reread
        // until Update.
        if (DisplayName.empty())
            return E_INVALIDARG;
        FSource = DisplayName;
        return S_OK;
    }
    HRESULT GetSourceDisplayName(String& DisplayName) override
    {
        DisplayName = FSource;
        return S_OK;
    }

protected:
    // Links can always show as an icon, because their content can be drawn again from the source.
    bool IconViewable() const override { return true; }
    TRichPicture Picture(DWORD Aspect) override
    {
        if (Aspect != DVASPECT_ICON)
            return FObject.Picture;
        // Without an icon set through SetData, a generated icon labelled with the source's last
        // part is used.
        return FIcon.Data.empty() ? MakeIconPicture(SourceName(FSource)) : FIcon;
    }

private:
    String FSource;
    // Starts as OLEUPDATE_ALWAYS and changes only through SetUpdateOptions.
    DWORD FUpdateOptions = OLEUPDATE_ALWAYS;
};

X_REGISTER_CLASS(TXRichOleLink)

class TXRichEditOleContainer;

// What the container keeps of an object in the text: its record. The
// document holds it (TRichObject::Live), so it moves with the text.
class TXRichOleSite : public TInterfacedObject, public IOleClientSite {
    // The site is ref-counted and reached from the document through Live, so it lives as long as
    // some document object or caller refers to it.
    X_CLASS(TXRichOleSite, TInterfacedObject)
    X_INTERFACES(TXRichOleSite, IOleClientSite)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    void Create(TXCustomRichEdit* AEdit) { FEdit = AEdit; }
    // Sends the object's current look back into the text through the control's container; it fails
    // once the site is detached.
    HRESULT SaveObject() override;

    // The control is gone or lets its objects go (closed them).
    void Detach() { FEdit = nullptr; }
    bool Attached() const { return FEdit != nullptr; }
    // The record last given to or built by the container; its polesite is left empty so the site
    // never refers to itself.
    REOBJECT Record;

private:
    // Set by Create and cleared by Detach; a null value also makes the delete handler in
    // OpenObjects skip the site.
    TXCustomRichEdit* FEdit = nullptr;
};

X_REGISTER_CLASS(TXRichOleSite)

TRichEditor* EditorOf(TXCustomRichEdit* Edit)
{
    // No editor exists before the control has a window handle, so every caller must cope with
    // null.
    TRichEditWindow* W = Edit && Edit->HandleAllocated() ? RichEditWindowOf(Edit->Handle()) : nullptr;
    return W ? &W->Editor() : nullptr;
}

TXRichOleSite* SiteOf(const TRichObject& Object)
{
    // Live holds the site as an IOleClientSite-based interface; the dynamic cast gives null for
    // any other object stored there.
    return Object.Live ? DynamicCast<TXRichOleSite>(InterfaceToObject(Object.Live.Get())) : nullptr;
}

// The document object that shows what Site records.
TRichObject ShownObject(TXRichOleSite* Site)
{
    TRichObject Shown;
    const REOBJECT& R = Site->Record;
    // Objects of this unit describe themselves fully, including the icon choice, through
    // IXRichObject.
    if (auto Own = R.poleobj.As<IXRichObject>()) {
        Shown = Own->DocumentObject(R.dvaspect);
    } else if (auto Data = R.poleobj.As<IDataObject>()) {
        // Another object: only its picture can be kept.
        FORMATETC Format;
        // The record's aspect is asked for, so a foreign object shown as an icon keeps its icon
        // picture.
        Format.cfFormat = CF_METAFILEPICT;
        Format.dwAspect = R.dvaspect;
        Format.tymed = TYMED_MFPICT;
        STGMEDIUM Medium;
        if (Data->GetData(Format, Medium) == S_OK)
            Shown.Picture = Medium.hMetaFilePict;
    }
    // The document's object keeps the site, which is how SiteOf finds it again after the text is
    // edited.
    Shown.Live = IPtr<IInterface>(static_cast<IOleClientSite*>(Site));
    return Shown;
}

// The control's object interface over its editor.
class TXRichEditOleContainer : public TInterfacedObject, public IRichEditOle {
    X_CLASS(TXRichEditOleContainer, TInterfacedObject)
    X_INTERFACES(TXRichEditOleContainer, IRichEditOle)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    void Create(TXCustomRichEdit* AEdit) { FEdit = AEdit; }

    // A new site is made on each call and tied to no object until InsertObject takes it.
    HRESULT GetClientSite(IPtr<IOleClientSite>& Site) override
    {
        Site = NewIntf<IOleClientSite, TXRichOleSite>(FEdit);
        return S_OK;
    }
    Integer GetObjectCount() override
    {
        TRichEditor* Ed = EditorOf(FEdit);
        // Without an editor the control reports no objects rather than failing.
        return Ed ? Integer(Ed->Document().Objects().size()) : 0;
    }
    HRESULT GetObject(Integer Index, REOBJECT& Object, DWORD) override
    {
        // REO_IOB_SELECTION and plain indexes both become a text position here, -1 when there is
        // no such object.
        const Integer Pos = PositionOf(Index);
        TRichEditor* Ed = EditorOf(FEdit);
        if (Pos < 0 || !Ed)
            return E_INVALIDARG;
        // The site is made on this first request if the object has none yet.
        TXRichOleSite* Site = Attach(Pos);
        Object = Site->Record;
        // cp and polesite are filled on the copy only, so the stored record stays free of a
        // reference to its own site.
        Object.cp = Pos;
        Object.polesite = IPtr<IOleClientSite>(Site);
        const TRichPicture& P = Ed->Document().Objects()[size_t(Ed->Document().ObjectIndexAt(Pos))].Picture;
        // The size is the picture's shown size in the document.
        Object.sizel = { P.ShownWidth(), P.ShownHeight() };
        return S_OK;
    }
    HRESULT InsertObject(REOBJECT& Object) override
    {
        TRichEditor* Ed = EditorOf(FEdit);
        if (!Ed || !Object.poleobj)
            return E_INVALIDARG;
        // A site from another source is not reused; a new one of this unit is made so the document
        // can hold it in Live.
        IPtr<IOleClientSite> SiteIntf = Object.polesite;
        TXRichOleSite* Site = SiteIntf ? DynamicCast<TXRichOleSite>(InterfaceToObject(SiteIntf.Get())) : nullptr;
        if (!Site) {
            SiteIntf = NewIntf<IOleClientSite, TXRichOleSite>(FEdit);
            Site = static_cast<TXRichOleSite*>(InterfaceToObject(SiteIntf.Get()));
        }
        Site->Record = Object;
        // A self-reference would keep the site's count from ever reaching zero.
        Site->Record.polesite = nullptr; // the site does not hold itself
        // The link flag follows the object itself, whatever flags the caller passed.
        if (Object.poleobj.As<IOleLink>())
            Site->Record.dwFlags |= REO_LINK;
        // An explicit position moves the caret there first; REO_CP_SELECTION replaces the current
        // selection.
        if (Object.cp != REO_CP_SELECTION)
            Ed->SetSel(Object.cp, Object.cp);
        TRichDocument One;
        std::vector<TRichObject> Objects;
        Objects.push_back(ShownObject(Site));
        // The object goes in as a one-character document holding a single object mark, in the
        // insertion format, so it takes the text's current style.
        One.Append(String(1, ObjectMark), Ed->InsertionFormat(), std::move(Objects));
        // A failed replacement leaves the text unchanged and reports E_FAIL.
        if (!Ed->ReplaceSelDocument(One))
            return E_FAIL;
        // What it took the place of is closed; that may free the control.
        TLifeWatch Watch(FEdit->LifeMark());
        // Objects replaced by the insertion are reported to the delete handler, whose callbacks
        // can free the control; then FEdit must not be touched again.
        if (!RichEditWindowOf(FEdit->Handle())->TellDeletedObjects() || Watch.Freed())
            return S_OK;
        Changed();
        return S_OK;
    }
    HRESULT SetDvaspect(Integer Index, DWORD Aspect) override
    {
        // Fails with E_INVALIDARG when the index names no object, or REO_IOB_SELECTION finds no
        // single selected object.
        const Integer Pos = PositionOf(Index);
        if (Pos < 0)
            return E_INVALIDARG;
        // The site is made if needed, so the new aspect is stored before the text is redrawn from
        // it.
        TXRichOleSite* Site = Attach(Pos);
        Site->Record.dvaspect = Aspect;
        return Refresh(Site);
    }

    // The document shows again what Site's object is now.
    HRESULT Refresh(TXRichOleSite* Site)
    {
        TRichEditor* Ed = EditorOf(FEdit);
        if (!Ed)
            return E_FAIL;
        const TRichDocument& Doc = Ed->Document();
        // The k-th object of the document sits at the k-th object mark of the text, so the marks
        // are found in step with the objects.
        Integer Pos = 0;
        for (size_t K = 0; K < Doc.Objects().size(); ++K, ++Pos) {
            // The search starts one past the previous mark because the loop's increment advanced
            // Pos after each find.
            Pos = Integer(Doc.Text().find(ObjectMark, size_t(Pos)));
            if (SiteOf(Doc.Objects()[K]) == Site) {
                // Only the first object whose Live is this site is replaced.
                if (!Ed->ReplaceObject(Pos, ShownObject(Site)))
                    return E_FAIL;
                Changed();
                return S_OK;
            }
        }
        // A site no longer in the document gives E_INVALIDARG.
        return E_INVALIDARG;
    }

private:
    // The place of object Index (or of the one selected object), -1 when
    // there is none.
    Integer PositionOf(Integer Index)
    {
        TRichEditor* Ed = EditorOf(FEdit);
        if (!Ed)
            return -1;
        const TRichDocument& Doc = Ed->Document();
        // The selection counts only when it spans exactly one character and that character is an
        // object.
        if (Index == REO_IOB_SELECTION)
            return Ed->SelLength() == 1 && Doc.ObjectIndexAt(Ed->SelStart()) >= 0 ? Ed->SelStart() : -1;
        // Indexes outside the object list give -1 before the text is searched.
        if (Index < 0 || size_t(Index) >= Doc.Objects().size())
            return -1;
        size_t Pos = 0;
        // Each pass finds the next mark and steps past it; for text "a" mark "b" mark and Index 1,
        // the finds give 1 then 3, Pos ends at 4 and 3 is returned.
        for (Integer K = 0; K <= Index; ++K, ++Pos)
            Pos = Doc.Text().find(ObjectMark, Pos);
        return Integer(Pos - 1);
    }
    // The site of the object at Pos, made the first time it is asked for.
    TXRichOleSite* Attach(Integer Pos)
    {
        // Pos must be an object position, as PositionOf gives; a position without an object would
        // index the list with -1.
        const TRichObject& Object =
            EditorOf(FEdit)->Document().Objects()[size_t(EditorOf(FEdit)->Document().ObjectIndexAt(Pos))];
        // An existing site is returned, so every caller gets the same site and record for the same
        // object.
        if (TXRichOleSite* Site = SiteOf(Object))
            return Site;
        IPtr<IOleClientSite> SiteIntf = NewIntf<IOleClientSite, TXRichOleSite>(FEdit);
        auto* Site = static_cast<TXRichOleSite*>(InterfaceToObject(SiteIntf.Get()));
        // The OLE object is made from the document's object, as a link when it names a link
        // source.
        Site->Record.poleobj = CreateRichObject(Object);
        Site->Record.poleobj->GetUserClassID(Site->Record.clsid);
        Site->Record.pstg = CreateStorage();
        // Objects made here are always resizable; the link flag comes from whether the object is a
        // link.
        Site->Record.dwFlags = REO_RESIZABLE | (Site->Record.poleobj.As<IOleLink>() ? REO_LINK : 0);
        // Storing the site in the document's object ties them together, so later calls and edits
        // find the same site.
        Object.Live = IPtr<IInterface>(static_cast<IOleClientSite*>(Site));
        return Site;
    }
    void Changed()
    {
        // Marks the control modified and repaints it; both are needed because the text was changed
        // outside the usual typing path.
        FEdit->SetModified(true);
        FEdit->Invalidate();
    }

    TXCustomRichEdit* FEdit = nullptr;
};

X_REGISTER_CLASS(TXRichEditOleContainer)

HRESULT TXRichOleSite::SaveObject()
{
    // A detached site has no control to write into.
    if (!FEdit)
        return E_FAIL;
    // The container is reached through the control's current IRichEditOle, so a control with
    // objects turned off gives E_FAIL.
    auto* Container = static_cast<TXRichEditOleContainer*>(InterfaceToObject(FEdit->RichEditOle()));
    return Container ? Container->Refresh(this) : E_FAIL;
}

// Runs Body; what it raises goes to the application's handler.
template<class F>
void Handled(F&& Body)
{
    // Exceptions from Body never leave the function; the application shows them and the caller
    // goes on.
    try {
        Body();
    } catch (...) {
        Application->HandleException(nullptr);
    }
}

void OleCheck(HRESULT Result)
{
    // Only negative results throw; success codes above zero pass. A result of -1 reads as "OLE
    // error FFFFFFFF".
    if (Result < 0)
        throw EOleError(Format(u"OLE error %.8X", { Cardinal(Result) }));
}

}

X_REGISTER_CLASS(TXRichEditOleCallback)
X_REGISTER_CLASS(TXOleUILinkInfo)
X_REGISTER_CLASS(TXOleUIObjInfo)
X_REGISTER_CLASS(TXRichEditOleUILinkInfo)
X_REGISTER_CLASS(TXRichEditOleUIObjInfo)

// Routines

IPtr<IStorage> CreateStorage()
{
    // Each call gives a new, empty in-memory storage.
    return NewIntf<IStorage, TXMemoryStorage>();
}

TRichPicture MakeIconPicture(const String& Label)
{
    // A page with a folded corner over the label, at 96 dpi.
    TOwnedPtr<TBitmap> Bmp(MakeOwned<TBitmap>());
    Bmp->SetPixelFormat(pf24bit);
    TCanvas* C = Bmp->Canvas();
    C->Font()->SetName(u"Liberation Sans");
    C->Font()->SetHeight(-12);
    // Labels over 40 characters are cut to 39 plus an ellipsis, so the icon's width stays bounded.
    const String Text = Label.size() > 40 ? Label.substr(0, 39) + u"\u2026" : Label;
    const Integer TextW = C->TextWidth(Text), TextH = C->TextHeight(u"Ag");
    // The width is at least 48 and otherwise the label plus 8; the height fits the page (rows 2 to
    // 36), a 4-pixel gap, the text line and 2 more pixels.
    const Integer W = std::max(48, TextW + 8), H = 36 + 4 + TextH + 2;
    Bmp->SetSize(W, H);
    C = Bmp->Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect({ 0, 0, W, H });
    // The page is 26 pixels wide and centred: for W = 48, X = 11.
    const Integer X = (W - 26) / 2;
    // The top-right corner is cut 8 pixels in each way, and the Fold polyline below draws the
    // turned-down corner.
    const TPoint Page[] = { { X, 2 }, { X + 18, 2 }, { X + 26, 10 }, { X + 26, 36 }, { X, 36 } };
    C->Pen()->SetColor(0x00604020);
    C->Brush()->SetColor(0x00F8F0E8);
    C->Polygon(Page);
    const TPoint Fold[] = { { X + 18, 2 }, { X + 18, 10 }, { X + 26, 10 } };
    C->Polyline(Fold);
    // Three text lines are drawn on the page, at rows 16, 21 and 26.
    for (Integer Y = 16; Y <= 30; Y += 5) {
        C->MoveTo(X + 5, Y);
        C->LineTo(X + 21, Y);
    }
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetColor(clBlack);
    // The label is centred under the page, starting at row 40.
    C->TextOut((W - TextW) / 2, 40, Text);
    // The bitmap goes out as PNG bytes, so the icon is an ordinary picture of the document.
    return PictureOfBytes(PngBytes(Bmp.get()));
}

IPtr<IOleObject> CreateRichObject(const TRichObject& Object)
{
    // An object that names a link source becomes a link showing its saved picture; everything else
    // becomes a plain object.
    const String Source = ObjectLinkSource(Object);
    if (!Source.empty()) {
        return NewIntf<IOleObject, TXRichOleLink>(Source, Object);
    }
    return NewIntf<IOleObject, TXRichOleObject>(Object);
}

// A link made from a bare source reads its content at once.
IPtr<IOleObject> CreateLinkObject(const String& Source)
{
    return NewIntf<IOleObject, TXRichOleLink>(Source);
}

TRichPicture GetIconMetaPict(IOleObject* Object, DWORD Aspect)
{
    // No object gives an empty picture.
    if (!Object)
        return {};
    // Only the icon aspect asks the object for its own icon; a failing request falls back to the
    // generated icon.
    if (Aspect == DVASPECT_ICON)
        if (auto Data = IPtr<IOleObject>(Object).As<IDataObject>()) {
            FORMATETC Format;
            Format.cfFormat = CF_METAFILEPICT;
            Format.dwAspect = DVASPECT_ICON;
            Format.tymed = TYMED_MFPICT;
            STGMEDIUM Medium;
            if (Data->GetData(Format, Medium) == S_OK)
                return Medium.hMetaFilePict;
        }
    // The icon of its class, with the class's default label.
    return MakeIconPicture(GetShortTypeName(Object));
}

// Switches an object between content and icon through its cache: it caches the new aspect, stores
// the icon when it is iconic, drops the entries of the old aspect and, for content, updates the
// object. Aspect receives the new value once the cache step has passed.
HRESULT OleSetDrawAspect(IOleObject* Object, bool Iconic, const TRichPicture& IconPicture, DWORD& Aspect)
{
    const DWORD NewAspect = Iconic ? DVASPECT_ICON : DVASPECT_CONTENT;
    HRESULT Result = S_OK;
    // Re-choosing the icon still runs, so a new icon picture replaces the old one; re-choosing
    // content does nothing.
    if (NewAspect != Aspect || NewAspect == DVASPECT_ICON) {
        IPtr<IOleCache> Cache = IPtr<IOleObject>(Object).As<IOleCache>();
        if (!Cache)
            return E_NOINTERFACE;
        FORMATETC Format;
        Format.dwAspect = NewAspect;
        // The icon is cached as a metafile picture without data; content is cached primed first
        // with no fixed format.
        Format.tymed = NewAspect == DVASPECT_ICON ? TYMED_MFPICT : TYMED_HGLOBAL;
        Format.cfFormat = NewAspect == DVASPECT_ICON ? CF_METAFILEPICT : 0;
        DWORD Connection = 0;
        // Plain objects refuse the icon cache, so the call ends here with their aspect unchanged.
        Result = Cache->Cache(Format, NewAspect == DVASPECT_ICON ? ADVF_NODATA : ADVF_PRIMEFIRST, Connection);
        if (Result < 0)
            return Result;
        if (NewAspect == DVASPECT_ICON) {
            STGMEDIUM Medium;
            Medium.tymed = TYMED_MFPICT;
            // Without a given icon, the content aspect is passed on purpose: it skips the object's
            // own icon and builds one labelled with its short type name.
            Medium.hMetaFilePict = IconPicture.Data.empty() ? GetIconMetaPict(Object, DVASPECT_CONTENT) : IconPicture;
            Result = Cache->SetData(Format, Medium);
        }
        // Only entries of the old aspect are dropped, and only when the aspect really changes.
        if (NewAspect != Aspect) {
            std::vector<STATDATA> Entries;
            Cache->EnumCache(Entries);
            for (const STATDATA& E : Entries)
                if (E.formatetc.dwAspect == Aspect)
                    Cache->Uncache(E.dwConnection);
        }
        // Back in content, Update redraws the object; for a link that rereads its source.
        if (NewAspect != DVASPECT_ICON)
            Result = Object->Update();
    }
    // Reached also when SetData or Update failed, whose result is then returned with the new
    // aspect.
    Aspect = NewAspect;
    return Result;
}

// Any failure of GetUserType leaves the name empty; null objects also give an empty name.
String GetFullTypeName(IOleObject* Object)
{
    String Name;
    if (Object)
        Object->GetUserType(USERCLASSTYPE_FULL, Name);
    return Name;
}

String GetShortTypeName(IOleObject* Object)
{
    String Name;
    if (Object)
        Object->GetUserType(USERCLASSTYPE_SHORT, Name);
    return Name;
}

String GetLinkDisplayName(IOleLink* Link)
{
    String Name;
    if (Link)
        Link->GetSourceDisplayName(Name);
    return Name;
}

Cardinal GetFileNameLength(IOleLink* Link)
{
    // Addresses give 0; a path gives its full length, so "/tmp/a.png" gives 10.
    const String Name = GetLinkDisplayName(Link);
    return IsAddress(Name) ? 0 : Cardinal(Name.size());
}

void LinkError(const String& Text)
{
    // The link dialog's errors all appear under the same caption with a stop icon and a single OK
    // button.
    MessageBoxProc(Text, u"Link Properties", IDI_HAND, 1, TXCmdOK::StaticClass());
}

// The callback

void TXRichEditOleCallback::Create(TXCustomRichEdit* AOwner)
{
    // FOwner is the control whose objects this callback serves.
    inherited::Create();
    FOwner = AOwner;
}

HRESULT TXRichEditOleCallback::QueryInterface(const TGUID& IID, void** Obj)
{
    return GetInterface(IID, Obj) ? S_OK : E_NOINTERFACE;
}

// Any Exception while making the storage is reported as E_OUTOFMEMORY.
HRESULT TXRichEditOleCallback::GetNewStorage(IPtr<IStorage>& Storage)
{
    try {
        Storage = CreateStorage();
        return S_OK;
    } catch (const Exception&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT TXRichEditOleCallback::GetInPlaceContext(IPtr<IOleInPlaceFrame>& Frame, IPtr<IOleInPlaceUIWindow>& Doc,
    OLEINPLACEFRAMEINFO&)
{
    // No object here is activated in place: there is never a frame to give.
    Frame = nullptr;
    Doc = nullptr;
    return E_NOTIMPL;
}

HRESULT TXRichEditOleCallback::ShowContainerUI(bool Show)
{
    // Showing is accepted; hiding the container's UI is not offered.
    return Show ? S_OK : E_NOTIMPL;
}

HRESULT TXRichEditOleCallback::DeleteObject(IOleObject* Object)
{
    // Deleted objects are closed without saving; null is accepted and ignored.
    if (Object)
        Object->Close(OLECLOSE_NOSAVE);
    return S_OK;
}

// Returns no data, so no data object of its own is given for the range.
HRESULT TXRichEditOleCallback::GetClipboardData(const CHARRANGE&, DWORD, IPtr<IDataObject>& Data)
{
    Data = nullptr;
    return E_NOTIMPL;
}

// Information for the dialog

void TXOleUILinkInfo::Create(TXCustomRichEdit* AOwner, IOleLink* ALink)
{
    // Holds the control and the single link the dialog edits.
    inherited::Create();
    FOwner = AOwner;
    FLink = ALink;
}

HRESULT TXOleUILinkInfo::GetObject(IPtr<IOleObject>& Object)
{
    // The link's own object is used; a link without IOleObject gives E_NOINTERFACE.
    Object = FLink.As<IOleObject>();
    return Object ? S_OK : E_NOINTERFACE;
}

DWORD TXOleUILinkInfo::GetNextLink(DWORD Link)
{
    // There is only one link: the first request gets the owner's address as its id, and the next
    // gets 0, which ends the list.
    return Link == 0 ? DWORD(reinterpret_cast<std::uintptr_t>(FOwner)) : 0;
}

HRESULT TXOleUILinkInfo::SetLinkUpdateOptions(DWORD, DWORD Options)
{
    // The options are marked changed only when the link accepted them.
    const HRESULT Result = FLink->SetUpdateOptions(Options);
    if (Result >= 0)
        Changed();
    return Result;
}

HRESULT TXOleUILinkInfo::GetLinkUpdateOptions(DWORD, DWORD& Options)
{
    return FLink->GetUpdateOptions(Options);
}

HRESULT TXOleUILinkInfo::SetLinkSource(DWORD, const String& DisplayName, Cardinal, Cardinal& Eaten, bool ValidateSource)
{
    // A source that is not validated is refused with a message.
    if (!ValidateSource) {
        LinkError(u"Cannot link to an invalid source.");
        return E_FAIL;
    }
    // At most 255 characters are stored, while Eaten still reports the whole name as consumed.
    if (FLink->SetSourceDisplayName(DisplayName.substr(0, 255)) < 0)
        return E_FAIL;
    Eaten = Cardinal(DisplayName.size());
    // The new source is read at once; a failure is shown by the application handler while S_OK is
    // still returned.
    Handled([this] { UpdateSource(); });
    return S_OK;
}

// Every field is filled even when the object is missing; then the type names come back empty.
HRESULT TXOleUILinkInfo::GetLinkSource(DWORD, String& DisplayName, Cardinal& LenFileName, String& FullLinkType,
    String& ShortLinkType)
{
    IPtr<IOleObject> Object;
    GetObject(Object);
    DisplayName = GetLinkDisplayName(FLink.Get());
    LenFileName = GetFileNameLength(FLink.Get());
    FullLinkType = GetFullTypeName(Object.Get());
    ShortLinkType = GetShortTypeName(Object.Get());
    return S_OK;
}

HRESULT TXOleUILinkInfo::OpenLinkSource(DWORD)
{
    // Errors from opening the source are shown, not returned.
    Handled([this] { ShowSource(OLEIVERB_SHOW); });
    return S_OK;
}

// The update runs regardless of the flags passed; failures are shown, not returned.
HRESULT TXOleUILinkInfo::UpdateLink(DWORD, bool, bool)
{
    Handled([this] { UpdateSource(); });
    return S_OK;
}

HRESULT TXOleUILinkInfo::CancelLink(DWORD)
{
    // Breaking a link is refused with a message.
    LinkError(u"Break link operation is not supported.");
    return E_NOTIMPL;
}

HRESULT TXOleUILinkInfo::GetLastUpdate(DWORD, bool& Known)
{
    // No update time is kept, so it is always reported as unknown.
    Known = false;
    return S_OK;
}

void TXOleUILinkInfo::UpdateSource()
{
    // OleCheck turns a failed update into an exception, so Changed runs only after a successful
    // one.
    OleCheck(FLink->Update());
    Changed();
}

void TXOleUIObjInfo::Create(TXCustomRichEdit* AOwner)
{
    inherited::Create();
    FOwner = AOwner;
}

// This base gives no object; the rich edit subclass gives the record's object.
HRESULT TXOleUIObjInfo::GetObject(IPtr<IOleObject>& Object)
{
    Object = nullptr;
    return E_NOTIMPL;
}

String TXOleUIObjInfo::GetObjectLocation()
{
    // Without an application the location is built from an empty title.
    const String App = Application ? Application->Title() : String();
    // A blank or whitespace-only owner title leaves the application title alone; otherwise it
    // reads "title - app".
    return FOwner && !Trim(FOwner->Title()).empty() ? Format(u"%s - %s", { FOwner->Title(), App }) : App;
}

HRESULT TXOleUIObjInfo::GetObjectInfo(DWORD, Integer& Size, String& Label, String& Type, String& ShortType,
    String& Location)
{
    IPtr<IOleObject> Object;
    GetObject(Object);
    Size = GetObjectSize();
    // The label shows the full type name, the same as the type.
    Label = Type = GetFullTypeName(Object.Get());
    ShortType = GetShortTypeName(Object.Get());
    Location = GetObjectLocation();
    return S_OK;
}

HRESULT TXOleUIObjInfo::GetConvertInfo(DWORD, TGUID& Clsid)
{
    IPtr<IOleObject> Object;
    GetObject(Object);
    return Object ? Object->GetUserClassID(Clsid) : E_FAIL;
}

// The aspect comes from the stored record; the icon is the object's own only for the icon aspect,
// else the generated one; scale is always reported as 0.
HRESULT TXOleUIObjInfo::GetViewInfo(DWORD, TRichPicture& Icon, DWORD& Aspect, Integer& Scale)
{
    IPtr<IOleObject> Object;
    GetObject(Object);
    Aspect = GetAspect();
    Icon = GetIconMetaPict(Object.Get(), Aspect);
    Scale = 0;
    return S_OK;
}

HRESULT TXOleUIObjInfo::SetViewInfo(DWORD, const TRichPicture& Icon, DWORD Aspect, Integer, bool)
{
    IPtr<IOleObject> Object;
    GetObject(Object);
    // Aspects other than content or icon keep the current one.
    DWORD NewAspect = GetAspect();
    if (Aspect == DVASPECT_CONTENT || Aspect == DVASPECT_ICON)
        NewAspect = Aspect;
    DWORD Current = GetAspect();
    // Current is a copy, so the stored aspect changes only through SetAspect below.
    const HRESULT Result = OleSetDrawAspect(Object.Get(), NewAspect == DVASPECT_ICON, Icon, Current);
    // The text is changed only when the object accepted the new aspect.
    if (Result >= 0)
        SetAspect(NewAspect);
    return Result;
}

void TXRichEditOleUILinkInfo::Create(TXCustomRichEdit* AOwner, const REOBJECT& Object)
{
    // A record whose object is not a link gives the base a null link.
    inherited::Create(AOwner, Object.poleobj.As<IOleLink>().Get());
    FObject = Object;
}

HRESULT TXRichEditOleUILinkInfo::GetObject(IPtr<IOleObject>& Object)
{
    Object = FObject.poleobj;
    return S_OK;
}

void TXRichEditOleUILinkInfo::ShowSource(Integer Verb)
{
    // Only OLEIVERB_SHOW is passed on; other verbs do nothing.
    if (Verb == OLEIVERB_SHOW)
        OleCheck(
            FObject.poleobj->DoVerb(OLEIVERB_SHOW, FObject.polesite.Get(), FOwner->Handle(), FOwner->ClientRect()));
}

void TXRichEditOleUILinkInfo::Changed()
{
    // What the link shows now reaches the text.
    if (FObject.polesite)
        FObject.polesite->SaveObject();
    // The modified mark is set even when there is no site to write through.
    FOwner->SetModified(true);
}

void TXRichEditOleUIObjInfo::Create(TXCustomRichEdit* AOwner, const REOBJECT& Object)
{
    inherited::Create(AOwner);
    FObject = Object;
}

HRESULT TXRichEditOleUIObjInfo::GetObject(IPtr<IOleObject>& Object)
{
    Object = FObject.poleobj;
    return S_OK;
}

void TXRichEditOleUIObjInfo::SetAspect(DWORD Aspect)
{
    // The copy keeps the new aspect for the dialog's next reads.
    FObject.dvaspect = Aspect;
    // The aspect is applied to the selected object, which is the one the dialog was opened for as
    // long as the selection stays.
    if (IRichEditOle* Ole = FOwner->RichEditOle())
        Ole->SetDvaspect(REO_IOB_SELECTION, Aspect);
}

// The control's part

IRichEditOle* TXCustomRichEdit::RichEditOle() const
{
    // Null while objects are not allowed or before OpenObjects has run.
    return FRichEditOle.Get();
}

void TXCustomRichEdit::OpenObjects()
{
    // Calling again replaces the container; sites of the old one keep their control pointer.
    FRichEditOle = FAllowObjects ? NewIntf<IRichEditOle, TXRichEditOleContainer>(this) : nullptr;
    TRichEditWindow* W = RichEditWindowOf(FHandle);
    if (!W)
        return;
    // The earlier handler is cleared before anything else, so none stays behind when objects are
    // now off.
    W->OnDeleteObject = nullptr;
    if (!FRichEditOle)
        return;
    W->OnDeleteObject = [this](const TRichObject& Object) {
        // Only objects with a site of this unit reach the callback; plain pictures are skipped.
        TXRichOleSite* Site = SiteOf(Object);
        // A site let go was closed with the others (Clear, the window going).
        if (!Site || !Site->Attached() || !Site->Record.poleobj)
            return;
        // Held keeps the object referenced while the callback closes it, even if the site's record
        // changes.
        const IPtr<IOleObject> Held = Site->Record.poleobj;
        FOleCallback->DeleteObject(Held.Get());
    };
}

void TXCustomRichEdit::CloseObjects()
{
    if (!FRichEditOle)
        return;
    // Objects are walked from last to first, and those GetObject cannot give are skipped.
    for (Integer I = FRichEditOle->GetObjectCount() - 1; I >= 0; --I) {
        REOBJECT Object;
        if (FRichEditOle->GetObject(I, Object, REO_GETOBJ_ALL_INTERFACES) != S_OK)
            continue;
        try {
            if (Object.dwFlags & REO_INPLACEACTIVE)
                if (auto InPlace = Object.poleobj.As<IOleInPlaceObject>())
                    InPlace->InPlaceDeactivate();
            // Every object is closed without saving; a thrown Exception does not stop the loop.
            Object.poleobj->Close(OLECLOSE_NOSAVE);
        } catch (const Exception&) {
            // A failing object closes no worse for it.
        }
        // Detached sites are skipped later by the delete handler, so these objects are not closed
        // twice.
        if (auto* Site = DynamicCast<TXRichOleSite>(InterfaceToObject(Object.polesite.Get())))
            Site->Detach();
    }
}

void TXCustomRichEdit::FreeVerbMenu()
{
    FVerbMenu.reset();
}

TPopupMenu* TXCustomRichEdit::GetPopupMenu()
{
    return ObjectPopupMenu(PopupMenu());
}

TPopupMenu* TXCustomRichEdit::ObjectPopupMenu(TPopupMenu* Own)
{
    // The previous verb menu is freed first, taking its items out of whichever menu held them.
    FreeVerbMenu();
    REOBJECT Object;
    // No menu is built without the option, without objects, without exactly one selected object,
    // or while that object is active in place.
    if (!FAutoVerbMenu || !FRichEditOle ||
        FRichEditOle->GetObject(REO_IOB_SELECTION, Object, REO_GETOBJ_ALL_INTERFACES) != S_OK ||
        (Object.dwFlags & REO_INPLACEACTIVE))
        return Own;
    // Every item made here is the verb menu's component: freeing it takes
    // them out of whichever menu holds them; a menu freed first takes
    // them out of its list.
    FVerbMenu = MakeOwned<TPopupMenu>(nullptr);
    TPopupMenu* Menu = FVerbMenu.get();
    // Verbs collects the verb items; it is owned by Menu and added to a menu only when it is used
    // as a submenu.
    auto* Verbs = New<TMenuItem>(Menu);
    std::vector<OLEVERB> List;
    Object.poleobj->EnumVerbs(List);
    for (const OLEVERB& Verb : List) {
        // Listing stops at the first negative verb or the first not meant for the container menu;
        // a link gives its one Open item, plain objects give none.
        if (Verb.lVerb < 0 || !(Verb.grfAttribs & OLEVERBATTRIB_ONCONTAINERMENU))
            break;
        auto* Item = New<TMenuItem>(Menu);
        Item->SetCaption(Verb.lpszVerbName);
        Item->SetTag(Verb.lVerb);
        // The primary verb is the menu's default item.
        Item->SetDefault(Verb.lVerb == OLEIVERB_PRIMARY);
        // The verb number is read from the clicked item's Tag, and failures throw through
        // OleCheck.
        Item->OnClick = [this](TObject* Sender) {
            // The object selected when the item is clicked performs it.
            REOBJECT Selected;
            if (FRichEditOle &&
                FRichEditOle->GetObject(REO_IOB_SELECTION, Selected, REO_GETOBJ_ALL_INTERFACES) == S_OK &&
                !(Selected.dwFlags & REO_INPLACEACTIVE))
                OleCheck(Selected.poleobj->DoVerb(Integer(static_cast<TMenuItem*>(Sender)->Tag()),
                    Selected.polesite.Get(), Handle(), ClientRect()));
        };
        Verbs->Add(Item);
    }
    // The Properties item is captioned with the short type name, such as "Link Properties".
    const String ShortType = GetShortTypeName(Object.poleobj.Get());
    auto* Properties = New<TMenuItem>(Menu);
    Properties->SetCaption(Format(u"%s Properties", { ShortType }));
    Properties->OnClick = [this](TObject*) { ObjectPropertiesDialog(); };
    // When the control has its own non-empty menu, a separator, Properties and the verbs as a
    // submenu named by the type are appended to it.
    if (Own && Own->Items()->Count() > 0) {
        auto* Separator = New<TMenuItem>(Menu);
        Separator->SetCaption(u"-");
        Own->Items()->Add(Separator);
        Own->Items()->Add(Properties);
        if (Verbs->Count() > 0) {
            Verbs->SetCaption(ShortType);
            Own->Items()->Add(Verbs);
        }
        return Own;
    }
    // With no own menu and no verbs, nothing is added, not even Properties.
    if (Verbs->Count() == 0) {
        FreeVerbMenu();
        return Own;
    }
    // Otherwise the verb menu itself is used: Properties first, then the verbs moved to its top
    // level.
    Menu->Items()->Add(Properties);
    while (Verbs->Count() > 0) {
        TMenuItem* Item = Verbs->Items(0);
        Verbs->Remove(Item);
        Menu->Items()->Add(Item);
    }
    // The returned menu stays alive until the next call or FreeVerbMenu.
    return Menu;
}

namespace {

// The text a clipboard format holds, as the Paste Special table pastes it.
struct TPasteKind {
    // The clipboard format the entry pastes from.
    UINT Format;
    // The dialog's flags for the entry: how it pastes and whether an icon may be chosen.
    DWORD Flags;
    // Format pattern of the name listed in the dialog; "%s" takes the object's full type name.
    const Char* FormatName;
    // Format pattern of the text that describes the result.
    const Char* ResultText;
};

std::vector<TPasteKind> PasteKinds()
{
    // The order matters: PasteSpecialDialog uses the index, 0 embedded object, 1 link, 2 rich
    // text, 3 rich text without objects, 4 plain text, 5 bitmap.
    return {
        { CF_EMBEDDEDOBJECT(), OLEUIPASTE_PASTE | OLEUIPASTE_ENABLEICON, u"%s", u"%s" },
        { CF_LINKSOURCE(), OLEUIPASTE_LINKTYPE1 | OLEUIPASTE_ENABLEICON, u"%s", u"%s" },
        { RegisterClipboardFormat(u"Rich Text Format"), OLEUIPASTE_PASTE, u"Rich Text Format", u"Rich Text Format" },
        { RegisterClipboardFormat(u"Rich Text Format Without Objects"), OLEUIPASTE_PASTE,
            u"Rich Text Format Without Objects", u"Rich Text Format Without Objects" },
        { CF_TEXT, OLEUIPASTE_PASTE, u"Unformatted text", u"text without any formatting" },
        { CF_BITMAP, OLEUIPASTE_PASTE, u"Windows Bitmap", u"bitmap image" },
    };
}

// The source a link on the clipboard names: "Link Source" text, else the
// first entry of a file list.
String ClipboardLinkSource()
{
    // Only the first line of "Link Source" is used.
    if (std::optional<std::string> Source = GetClipboardData(CF_LINKSOURCE()))
        return UTF8ToString(Source->substr(0, Source->find_first_of("\r\n")));
    // Without it, the file list is read line by line.
    const std::optional<std::string> List = GetClipboardData(CF_HDROP);
    if (!List)
        return {};
    size_t At = 0;
    while (At < List->size()) {
        // A line ends at CR, LF or the end of the data.
        const size_t End = std::min(List->find_first_of("\r\n", At), List->size());
        const std::string Line = List->substr(At, End - At);
        // Empty lines and lines starting with "#" are skipped: "#c\r\n/a\r\n" skips "#c" and the
        // empty piece between CR and LF, and returns "/a".
        if (!Line.empty() && Line[0] != '#')
            return UTF8ToString(Line);
        At = End + 1;
    }
    return {};
}

// The object "Embedded Object" holds: rich text with one object in it.
std::optional<TRichObject> ClipboardEmbeddedObject()
{
    // Data that is not rich text or holds no object gives nothing.
    const std::optional<std::string> Rtf = GetClipboardData(CF_EMBEDDEDOBJECT());
    TRichDocument Doc;
    if (!Rtf || ReadRtf(*Rtf, Doc) == rrNotRtf || Doc.Objects().empty())
        return std::nullopt;
    // Only the first object is kept.
    return Doc.Objects()[0];
}

}

bool TXCustomRichEdit::PasteSpecialDialog()
{
    TRichEditor* Ed = EditorOf(this);
    // Needs objects, a live editor and a writable control.
    if (!FRichEditOle || !Ed || ReadOnly())
        return false;
    TXPasteSpecialData Data;
    const std::vector<TPasteKind> Kinds = PasteKinds();
    // Both object sources are read once to decide what the dialog may offer.
    const String LinkSource = ClipboardLinkSource();
    const std::optional<TRichObject> Embedded = ClipboardEmbeddedObject();
    for (size_t I = 0; I < Kinds.size(); ++I) {
        // The first two entries are offered by their parsed content, not by the format being
        // present.
        const bool Available = I == 0 ? Embedded.has_value()
            : I == 1                  ? !LinkSource.empty()
                                      : IsClipboardFormatAvailable(Kinds[I].Format);
        if (!Available)
            continue;
        String TypeName;
        // Throwaway objects supply the type names; the other entries need none, since their
        // patterns have no "%s".
        if (I == 0)
            TypeName = GetFullTypeName(CreateRichObject(*Embedded).Get());
        else if (I == 1)
            TypeName = GetFullTypeName(CreateLinkObject(LinkSource).Get());
        // Each entry keeps its table index, so a choice maps back to its kind even when some kinds
        // were left out.
        Data.Entries.push_back({ Integer(I), Kinds[I].Format, Kinds[I].Flags, Format(Kinds[I].FormatName, { TypeName }),
            Format(Kinds[I].ResultText, { TypeName }) });
    }
    if (Data.Entries.empty() || !ExecutePasteSpecial(this, Data))
        return false;
    // A selection outside the list counts as cancelled.
    if (Data.Selected < 0 || size_t(Data.Selected) >= Data.Entries.size())
        return false;
    const TXPasteSpecialEntry& Entry = Data.Entries[size_t(Data.Selected)];
    // The clipboard is read again: what the dialog offered may have gone.
    if (Entry.Index <= 1) {
        REOBJECT Object;
        // A site of this container is given, so InsertObject reuses it.
        FRichEditOle->GetClientSite(Object.polesite);
        Object.pstg = CreateStorage();
        const String Source = Entry.Index == 1 ? ClipboardLinkSource() : String();
        const std::optional<TRichObject> Now = Entry.Index == 0 ? ClipboardEmbeddedObject() : std::nullopt;
        // If the clipboard lost the chosen kind after the dialog closed, nothing is pasted.
        if (Entry.Index == 1 ? Source.empty() : !Now)
            return false;
        Object.poleobj = Entry.Index == 1 ? CreateLinkObject(Source) : CreateRichObject(*Now);
        Object.poleobj->GetUserClassID(Object.clsid);
        Object.cp = REO_CP_SELECTION;
        Object.dvaspect = DVASPECT_CONTENT;
        Object.dwFlags = REO_RESIZABLE;
        DWORD Aspect = DVASPECT_CONTENT;
        // The icon is applied only when the user asked for it and the entry allows it; a plain
        // object refuses it and the paste fails through OleCheck.
        if (Data.AsIcon && (Entry.Flags & OLEUIPASTE_ENABLEICON))
            OleCheck(OleSetDrawAspect(Object.poleobj.Get(), true, {}, Aspect));
        // The start is taken before the insertion, so the mark just inserted can be selected after
        // it.
        const Integer Start = Ed->SelStart();
        OleCheck(FRichEditOle->InsertObject(Object));
        Ed->SetSel(Start, Start + 1);
        // The aspect chosen above reaches the text only here, by redrawing the selected object.
        FRichEditOle->SetDvaspect(REO_IOB_SELECTION, Aspect);
    } else {
        // The bytes are read again for the same reason as the objects above.
        const std::optional<std::string> Bytes = GetClipboardData(Entry.Format);
        if (!Bytes)
            return false;
        bool Done = false;
        if (Entry.Index == 2 || Entry.Index == 3) {
            TRtfReadOptions Options;
            // Entry 3 reads the same rich text but drops its objects.
            Options.NoObjects = Entry.Index == 3;
            TRichDocument Doc;
            // Data that is not rich text is pasted as plain text in the insertion format.
            if (ReadRtf(*Bytes, Doc, Options) == rrNotRtf)
                Doc.Append(UTF8ToString(*Bytes), Ed->InsertionFormat());
            Done = Ed->ReplaceSelDocument(Doc);
        } else if (Entry.Index == 4) {
            String Text = UTF8ToString(*Bytes);
            // Each CR LF keeps only its CR; "a\r\nb\nc" becomes "a\rb\nc" before the next step.
            for (size_t At = Text.find(u"\r\n"); At != String::npos; At = Text.find(u"\r\n", At))
                Text.erase(At + 1, 1);
            // Lone LFs then become paragraph marks.
            std::replace(Text.begin(), Text.end(), u'\n', ParagraphMark);
            Done = Ed->ReplaceSel(Text);
        } else {
            // Bitmap data is pasted only if PictureOfBytes recognises its signature; anything else
            // ends the paste with false.
            TRichObject Picture;
            Picture.Picture = PictureOfBytes(*Bytes);
            if (Picture.Picture.Format == rpfNone)
                return false;
            TRichDocument One;
            std::vector<TRichObject> Objects;
            Objects.push_back(std::move(Picture));
            One.Append(String(1, ObjectMark), Ed->InsertionFormat(), std::move(Objects));
            Done = Ed->ReplaceSelDocument(One);
        }
        if (!Done)
            return false;
        // Only the text paths mark the control here; InsertObject does that itself for objects.
        SetModified(true);
        Change();
    }
    Invalidate();
    // The caret is scrolled into view after either path.
    Perform(EM_SCROLLCARET, 0, 0);
    return true;
}

bool TXCustomRichEdit::ObjectPropertiesDialog()
{
    // Opens only for a single selected object that is not active in place.
    REOBJECT Object;
    if (!FRichEditOle || FRichEditOle->GetObject(REO_IOB_SELECTION, Object, REO_GETOBJ_ALL_INTERFACES) != S_OK ||
        (Object.dwFlags & REO_INPLACEACTIVE))
        return false;
    TXObjectPropertiesData Data;
    Data.Caption = Format(u"%s Properties", { GetShortTypeName(Object.poleobj.Get()) });
    // The object dialog always gets the record; links also get the link page.
    Data.ObjInfo = NewIntf<IOleUIObjInfo, TXRichEditOleUIObjInfo>(this, Object);
    if (Object.dwFlags & REO_LINK)
        Data.LinkInfo = NewIntf<IOleUILinkInfo, TXRichEditOleUILinkInfo>(this, Object);
    return ExecuteObjectProperties(this, Data);
}
