// Objects in the rich-text control: the container side of embedded and
// linked objects, with the interfaces the control and its dialogs speak.
//
// There is no object server here: the objects are the engine's own. A
// picture is a picture; a link names a file or an address and shows that
// file's picture, or an icon with the name (its primary verb hands the
// source to the desktop's opener as one argument, never starting it); any
// other object of a document is kept whole and shows its last picture.
// Storages are memory streams; nothing goes in-place active.
//
//     IPtr<IRichEditOle> Ole = Edit->RichEditOle();
//     REOBJECT Selected;
//     if (Ole && Ole->GetObject(REO_IOB_SELECTION, Selected, REO_GETOBJ_ALL_INTERFACES) == S_OK)
//         Selected.poleobj->DoVerb(OLEIVERB_PRIMARY, Selected.polesite.Get(), Edit->Handle(), Edit->ClientRect());
//
// An object of the text carries what the container made of it (its site,
// holding the object) in the document, so edits and undo move it along.
#pragma once
#include "framework/forms/XSpark.VCL.RichEdit.h"
#include "platform/richedit/RichDocument.h"
#include "platform/vcl/Menus.h"
#include <vector>

constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT OLEOBJ_E_NOVERBS = static_cast<HRESULT>(0x80040180u);
constexpr HRESULT OLE_E_NOCACHE = static_cast<HRESULT>(0x80040006u);

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD DVASPECT_ICON = 4;
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0;
constexpr DWORD OLECLOSE_NOSAVE = 1;
constexpr Integer OLEIVERB_PRIMARY = 0;
constexpr Integer OLEIVERB_SHOW = -1;
constexpr DWORD OLEVERBATTRIB_NEVERDIRTIES = 1;
constexpr DWORD OLEVERBATTRIB_ONCONTAINERMENU = 2;
constexpr DWORD USERCLASSTYPE_FULL = 1;
constexpr DWORD USERCLASSTYPE_SHORT = 2;
constexpr DWORD OLEUPDATE_ALWAYS = 1;
constexpr DWORD OLEUPDATE_ONCALL = 3;
constexpr DWORD ADVF_NODATA = 1;
constexpr DWORD ADVF_PRIMEFIRST = 2;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD TYMED_ISTREAM = 4;
constexpr DWORD TYMED_ISTORAGE = 8;
constexpr DWORD TYMED_GDI = 16;
constexpr DWORD TYMED_MFPICT = 32;

// The object record's flags.
constexpr DWORD REO_RESIZABLE = 0x00000001;
constexpr DWORD REO_INPLACEACTIVE = 0x02000000;
constexpr DWORD REO_LINK = 0x80000000;
constexpr Integer REO_CP_SELECTION = -1;
constexpr Integer REO_IOB_SELECTION = -1;
constexpr DWORD REO_GETOBJ_ALL_INTERFACES = 7;

// Clipboard formats of objects, registered when the unit starts; a picture
// in our formats is PNG bytes.
UINT CF_OBJECTDESCRIPTOR();
UINT CF_EMBEDDEDOBJECT();
UINT CF_LINKSOURCE();
constexpr UINT CF_METAFILEPICT = 3;

struct IStorage;

struct FORMATETC {
    UINT cfFormat = 0;
    DWORD dwAspect = DVASPECT_CONTENT;
    Integer lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;
};

// Data in a medium: bytes in global memory (text as UTF-8, a bitmap as
// PNG), a picture (the metafile-picture medium), or a storage.
struct STGMEDIUM {
    DWORD tymed = 0;
    RawBytes hGlobal;
    TRichPicture hMetaFilePict;
    IPtr<IStorage> pstg;
};

struct OLEVERB {
    Integer lVerb = 0;
    String lpszVerbName;
    DWORD fuFlags = 0;
    DWORD grfAttribs = 0;
};

struct STATDATA {
    FORMATETC formatetc;
    DWORD advf = 0;
    DWORD dwConnection = 0;
};

// A storage of an object: a stream in memory, freed with the storage.
struct IStorage : IInterface {
    X_GUID("{0000000B-0000-0000-C000-000000000046}")
    virtual TStream* Stream() = 0;
};

struct IOleClientSite : IInterface {
    X_GUID("{00000118-0000-0000-C000-000000000046}")
    // The object's state changed: the container keeps what it shows now.
    virtual HRESULT SaveObject() = 0;
};

struct IOleObject : IInterface {
    X_GUID("{00000112-0000-0000-C000-000000000046}")
    virtual HRESULT DoVerb(Integer Verb, IOleClientSite* Site, HWND Parent, const TRect& PosRect) = 0;
    virtual HRESULT Close(DWORD SaveOption) = 0;
    virtual HRESULT GetUserClassID(TGUID& Clsid) = 0;
    virtual HRESULT GetUserType(DWORD Form, String& UserType) = 0;
    // The verbs in their order (the enumerator, read whole).
    virtual HRESULT EnumVerbs(std::vector<OLEVERB>& Verbs) = 0;
    virtual HRESULT Update() = 0;
};

struct IOleInPlaceObject : IInterface {
    X_GUID("{00000113-0000-0000-C000-000000000046}")
    virtual HRESULT InPlaceDeactivate() = 0;
};

struct IOleInPlaceUIWindow : IInterface {
    X_GUID("{00000115-0000-0000-C000-000000000046}")
};
struct IOleInPlaceFrame : IOleInPlaceUIWindow {
    X_GUID("{00000116-0000-0000-C000-000000000046}")
};
struct OLEINPLACEFRAMEINFO {
    bool fMDIApp = false;
    HWND hwndFrame = nullptr;
    Integer cAccelEntries = 0;
};

struct IDataObject : IInterface {
    X_GUID("{0000010E-0000-0000-C000-000000000046}")
    virtual HRESULT GetData(const FORMATETC& Format, STGMEDIUM& Medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC& Format) = 0;
};

struct IOleCache : IInterface {
    X_GUID("{0000011E-0000-0000-C000-000000000046}")
    virtual HRESULT Cache(const FORMATETC& Format, DWORD Advf, DWORD& Connection) = 0;
    virtual HRESULT Uncache(DWORD Connection) = 0;
    virtual HRESULT EnumCache(std::vector<STATDATA>& Entries) = 0;
    virtual HRESULT SetData(const FORMATETC& Format, const STGMEDIUM& Medium) = 0;
};

struct IOleLink : IInterface {
    X_GUID("{0000011D-0000-0000-C000-000000000046}")
    virtual HRESULT SetUpdateOptions(DWORD Options) = 0;
    virtual HRESULT GetUpdateOptions(DWORD& Options) = 0;
    virtual HRESULT SetSourceDisplayName(const String& DisplayName) = 0;
    virtual HRESULT GetSourceDisplayName(String& DisplayName) = 0;
    virtual HRESULT Update() = 0;
};

// The rich-edit object record.
struct REOBJECT {
    DWORD cbStruct = 56;
    Integer cp = REO_CP_SELECTION;
    TGUID clsid {};
    IPtr<IOleObject> poleobj;
    IPtr<IStorage> pstg;
    IPtr<IOleClientSite> polesite;
    TSize sizel {};
    DWORD dvaspect = DVASPECT_CONTENT;
    DWORD dwFlags = 0;
    DWORD dwUser = 0;
};

// The control's object interface.
struct IRichEditOle : IInterface {
    X_GUID("{00020D00-0000-0000-C000-000000000046}")
    virtual HRESULT GetClientSite(IPtr<IOleClientSite>& Site) = 0;
    virtual Integer GetObjectCount() = 0;
    // The object Index (from 0) or the selected one (REO_IOB_SELECTION).
    virtual HRESULT GetObject(Integer Index, REOBJECT& Object, DWORD Flags) = 0;
    virtual HRESULT InsertObject(REOBJECT& Object) = 0;
    virtual HRESULT SetDvaspect(Integer Index, DWORD Aspect) = 0;
};

// What the control asks of its container.
struct IRichEditOleCallback : IInterface {
    X_GUID("{00020D03-0000-0000-C000-000000000046}")
    virtual HRESULT GetNewStorage(IPtr<IStorage>& Storage) = 0;
    virtual HRESULT GetInPlaceContext(IPtr<IOleInPlaceFrame>& Frame, IPtr<IOleInPlaceUIWindow>& Doc,
        OLEINPLACEFRAMEINFO& FrameInfo) = 0;
    virtual HRESULT ShowContainerUI(bool Show) = 0;
    virtual HRESULT QueryInsertObject(const TGUID& Clsid, IStorage* Storage, Integer Cp) = 0;
    virtual HRESULT DeleteObject(IOleObject* Object) = 0;
    virtual HRESULT QueryAcceptData(IDataObject* Data, UINT& Format, DWORD Reco, bool Really) = 0;
    virtual HRESULT ContextSensitiveHelp(bool EnterMode) = 0;
    virtual HRESULT GetClipboardData(const CHARRANGE& Range, DWORD Reco, IPtr<IDataObject>& Data) = 0;
    virtual HRESULT GetDragDropEffect(bool Drag, DWORD KeyState, DWORD& Effect) = 0;
    virtual HRESULT GetContextMenu(Word SelType, IOleObject* Object, const CHARRANGE& Range, TMenuItem*& Menu) = 0;
};

// What the object properties dialog asks about a link (the rich edit is
// the only link id).
struct IOleUILinkInfo : IInterface {
    X_GUID("{00000000-0000-0000-0000-0000000000A1}")
    virtual DWORD GetNextLink(DWORD Link) = 0;
    virtual HRESULT SetLinkUpdateOptions(DWORD Link, DWORD Options) = 0;
    virtual HRESULT GetLinkUpdateOptions(DWORD Link, DWORD& Options) = 0;
    virtual HRESULT SetLinkSource(DWORD Link, const String& DisplayName, Cardinal LenFileName, Cardinal& Eaten,
        bool ValidateSource) = 0;
    virtual HRESULT GetLinkSource(DWORD Link, String& DisplayName, Cardinal& LenFileName, String& FullLinkType,
        String& ShortLinkType) = 0;
    virtual HRESULT OpenLinkSource(DWORD Link) = 0;
    virtual HRESULT UpdateLink(DWORD Link, bool ErrorMessage, bool Reserved) = 0;
    virtual HRESULT CancelLink(DWORD Link) = 0;
    virtual HRESULT GetLastUpdate(DWORD Link, bool& Known) = 0;
};

// What the object properties dialog asks about the object.
struct IOleUIObjInfo : IInterface {
    X_GUID("{00000000-0000-0000-0000-0000000000A2}")
    virtual HRESULT GetObjectInfo(DWORD Object, Integer& Size, String& Label, String& Type, String& ShortType,
        String& Location) = 0;
    virtual HRESULT GetConvertInfo(DWORD Object, TGUID& Clsid) = 0;
    virtual HRESULT ConvertObject(DWORD Object, const TGUID& Clsid) = 0;
    virtual HRESULT GetViewInfo(DWORD Object, TRichPicture& Icon, DWORD& Aspect, Integer& Scale) = 0;
    virtual HRESULT SetViewInfo(DWORD Object, const TRichPicture& Icon, DWORD Aspect, Integer Scale,
        bool RelativeToOrig) = 0;
};

// The class library's error for a failed object operation.
X_EXCEPTION(EOleError, Exception)

// Routines of the unit.
IPtr<IStorage> CreateStorage();
// The icon picture of Object: the object's own for the icon aspect, else
// the icon of its kind.
TRichPicture GetIconMetaPict(IOleObject* Object, DWORD Aspect);
// Shows Object as its icon (with IconPicture, or its own when empty) or as
// its content; Aspect takes the new aspect. The last result.
HRESULT OleSetDrawAspect(IOleObject* Object, bool Iconic, const TRichPicture& IconPicture, DWORD& Aspect);
String GetFullTypeName(IOleObject* Object);
String GetShortTypeName(IOleObject* Object);
String GetLinkDisplayName(IOleLink* Link);
// The length of the link's display name when it names a file, else 0.
Cardinal GetFileNameLength(IOleLink* Link);
// An error box with Text captioned "Link Properties".
void LinkError(const String& Text);

// An icon with a label under it, as a picture.
TRichPicture MakeIconPicture(const String& Label);
// A new object of the engine for the document object Object (a picture, a
// link or another program's object).
IPtr<IOleObject> CreateRichObject(const TRichObject& Object);
// A new link to Source (a path or an address).
IPtr<IOleObject> CreateLinkObject(const String& Source);

// The container's answers to the control.
class TXRichEditOleCallback : public TObject, public IRichEditOleCallback {
    X_CLASS(TXRichEditOleCallback, TObject)
    X_INTERFACES(TXRichEditOleCallback, IRichEditOleCallback)
public:
    void Create(TXCustomRichEdit* AOwner);

    // Counted, never freed by a release: the rich edit owns it.
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
    Integer _AddRef() override { return -1; }
    Integer _Release() override { return -1; }

    HRESULT GetNewStorage(IPtr<IStorage>& Storage) override;
    HRESULT GetInPlaceContext(IPtr<IOleInPlaceFrame>& Frame, IPtr<IOleInPlaceUIWindow>& Doc,
        OLEINPLACEFRAMEINFO& FrameInfo) override;
    HRESULT ShowContainerUI(bool Show) override;
    HRESULT QueryInsertObject(const TGUID&, IStorage*, Integer) override { return S_OK; }
    HRESULT DeleteObject(IOleObject* Object) override;
    HRESULT QueryAcceptData(IDataObject*, UINT&, DWORD, bool) override { return S_OK; }
    HRESULT ContextSensitiveHelp(bool) override { return S_OK; }
    HRESULT GetClipboardData(const CHARRANGE& Range, DWORD Reco, IPtr<IDataObject>& Data) override;
    HRESULT GetDragDropEffect(bool, DWORD, DWORD&) override { return E_NOTIMPL; }
    HRESULT GetContextMenu(Word, IOleObject*, const CHARRANGE&, TMenuItem*&) override { return E_NOTIMPL; }

private:
    TXCustomRichEdit* FOwner = nullptr;
};

class TXOleUILinkInfo : public TInterfacedObject, public IOleUILinkInfo {
    X_CLASS(TXOleUILinkInfo, TInterfacedObject)
    X_INTERFACES(TXOleUILinkInfo, IOleUILinkInfo)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    void Create(TXCustomRichEdit* AOwner, IOleLink* ALink);

    DWORD GetNextLink(DWORD Link) override;
    HRESULT SetLinkUpdateOptions(DWORD Link, DWORD Options) override;
    HRESULT GetLinkUpdateOptions(DWORD Link, DWORD& Options) override;
    HRESULT SetLinkSource(DWORD Link, const String& DisplayName, Cardinal LenFileName, Cardinal& Eaten,
        bool ValidateSource) override;
    HRESULT GetLinkSource(DWORD Link, String& DisplayName, Cardinal& LenFileName, String& FullLinkType,
        String& ShortLinkType) override;
    HRESULT OpenLinkSource(DWORD Link) override;
    HRESULT UpdateLink(DWORD Link, bool ErrorMessage, bool Reserved) override;
    HRESULT CancelLink(DWORD Link) override;
    HRESULT GetLastUpdate(DWORD Link, bool& Known) override;

    virtual HRESULT GetObject(IPtr<IOleObject>& Object);
    virtual void ShowSource(Integer Verb) { }

protected:
    virtual void Changed() { }
    // Updates the link (raising on failure) and tells Changed.
    virtual void UpdateSource();

    TXCustomRichEdit* FOwner = nullptr;
    IPtr<IOleLink> FLink;
};

class TXOleUIObjInfo : public TInterfacedObject, public IOleUIObjInfo {
    X_CLASS(TXOleUIObjInfo, TInterfacedObject)
    X_INTERFACES(TXOleUIObjInfo, IOleUIObjInfo)
    X_FORWARD_IINTERFACE(TInterfacedObject)
public:
    void Create(TXCustomRichEdit* AOwner);

    HRESULT GetObjectInfo(DWORD Object, Integer& Size, String& Label, String& Type, String& ShortType,
        String& Location) override;
    HRESULT GetConvertInfo(DWORD Object, TGUID& Clsid) override;
    HRESULT ConvertObject(DWORD, const TGUID&) override { return E_NOTIMPL; }
    HRESULT GetViewInfo(DWORD Object, TRichPicture& Icon, DWORD& Aspect, Integer& Scale) override;
    HRESULT SetViewInfo(DWORD Object, const TRichPicture& Icon, DWORD Aspect, Integer Scale,
        bool RelativeToOrig) override;

    virtual HRESULT GetObject(IPtr<IOleObject>& Object);
    virtual Integer GetObjectSize() { return -1; }
    virtual String GetObjectLocation();
    virtual DWORD GetAspect() { return DVASPECT_CONTENT; }
    virtual void SetAspect(DWORD Aspect) { }

protected:
    TXCustomRichEdit* FOwner = nullptr;
};

// The link page of the selected object of a rich edit.
class TXRichEditOleUILinkInfo : public TXOleUILinkInfo {
    X_CLASS(TXRichEditOleUILinkInfo, TXOleUILinkInfo)
public:
    void Create(TXCustomRichEdit* AOwner, const REOBJECT& Object);
    HRESULT GetObject(IPtr<IOleObject>& Object) override;
    // Verb -1 makes the object show itself; others do nothing.
    void ShowSource(Integer Verb) override;

protected:
    // The control is modified.
    void Changed() override;

private:
    REOBJECT FObject;
};

// The object page of the selected object of a rich edit.
class TXRichEditOleUIObjInfo : public TXOleUIObjInfo {
    X_CLASS(TXRichEditOleUIObjInfo, TXOleUIObjInfo)
public:
    void Create(TXCustomRichEdit* AOwner, const REOBJECT& Object);
    HRESULT GetObject(IPtr<IOleObject>& Object) override;
    DWORD GetAspect() override { return FObject.dvaspect; }
    // Stored, and set on the control's selection.
    void SetAspect(DWORD Aspect) override;

private:
    REOBJECT FObject;
};
