/*
 * Registers the hit item, collection, aspect and area classes and publishes their properties. It
 * maps hit types to cursors and to Windows non-client hit-test codes, and runs hit items. Execute
 * first offers an item to its host's HandleHit. If that does not handle it, the item runs its own
 * action (open a document or folder, send mail, open a link), and only an unhandled item reaches
 * the host's Hit. Life watches around the handler calls detect an item freed during them, so
 * nothing touches it afterwards. Area items keep an 8-bit state; bit 4 runs the item and tells the
 * host of selection.
 */
#include "framework/graphics/XSpark.Actions.Hit.h"
#include "framework/core/XCore.IO.h"
#include "framework/core/XCore.System.h"
#include "framework/core/XPlatform.Utils.h"
#include "framework/graphics/XMedia.Types.h"
#include "platform/rtl/StrUtils.h"
#include "platform/win/Messages.h"
#include "platform/win/ShellExecute.h"

X_REGISTER_CLASS(TXHitItem)
X_REGISTER_CLASS(TXHitCollection)
X_REGISTER_CLASS(TXHitAspect)
X_REGISTER_CLASS(TXHitAreaItem)

namespace XSpark::Actions::Hit {
X_REGISTER_CLASS_AS(TXAreaCollection, u"XSpark.Actions.Hit.TXAreaCollection")
X_PUBLISHED(TXAreaCollection)
{
    XDetail::DefineAreaEvents(D);
}
}

X_PUBLISHED(TXHitItem)
{
    X_PROP(Name, DisplayName, SetDisplayName);
    // SetHit overwrites Cursor with the type's cursor, so a cursor set before Hit is replaced.
    X_PROP(Hit, Hit, SetHit).Default(xhtNone);
    X_PROP(Cursor, Cursor, SetCursor).Default(crDefault);
    X_PROP(Caption, Caption, SetCaption);
    X_PROP(Command, Command, SetCommand);
    X_PROP(Args, Args, SetArgs);
    X_PROP(Hint, Hint, SetHint);
}

X_PUBLISHED(TXHitAreaItem)
{
    X_PROP(Area, Area, SetArea);
}

X_PUBLISHED(TXHitCollection)
{
    XDetail::DefineHitEvents(D);
}

// One cursor per hit type, in the order of the type values.
const std::array<TCursor, xhtCount> HitTypeCursors = {
    crDefault, // xhtNone
    crDefault, // xhtClient
    crXHMove, // xhtCaption
    crXHPoint, // xhtSysMenu
    crSizeNWSE, // xhtSize
    crDefault, // xhtMenu
    crDefault, // xhtHScroll
    crDefault, // xhtVScroll
    crXHPoint, // xhtMin
    crXHPoint, // xhtMax
    crSizeWE, // xhtLeft
    crSizeWE, // xhtRight
    crSizeNS, // xhtTop
    crSizeNWSE, // xhtTopLeft
    crSizeNESW, // xhtTopRight
    crSizeNS, // xhtBottom
    crSizeNESW, // xhtBottomLeft
    crSizeNWSE, // xhtBottomRight
    crDefault, // xhtBorder
    crXHPoint, // xhtObject
    crXHPoint, // xhtClose
    crXHPoint, // xhtHelp
    crXHPoint, // xhtRoll
    crXHPoint, // xhtTray
    crXHPoint, // xhtExe
    crXHPoint, // xhtMail
    crXHPoint, // xhtWeb
    crXHPoint, // xhtDownload
    crXHPoint, // xhtCgiDownload
    crXHPoint, // xhtReserved
    crXHPoint, // xhtCustom
};

TCursor HitTypeCursor(Integer Hit)
{
    // Values outside 0..xhtCount-1 get crDefault, so -1 and xhtCount both answer crDefault.
    return Hit >= 0 && Hit < xhtCount ? HitTypeCursors[size_t(Hit)] : crDefault;
}

Integer HitTypeToNCHitTest(TXHitType Hit)
{
    // Only the low seven bits count. A value of 20 passes through as 20. A value of 22 is above
    // HTHELP (21) and becomes HTCLIENT.
    const Integer Code = Integer(Hit) & 0x7F;
    return Code <= HTHELP ? Code : HTCLIENT;
}

// ---- TXHitItem ----

bool TXHitItem::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXHitItem>(Source)) {
        FHit = Other->FHit;
        FCursor = Other->FCursor;
        FCaption = Other->FCaption;
        FCommand = Other->FCommand;
        FArgs = Other->FArgs;
        FHint = Other->FHint;
    }
    return inherited::AssignFrom(Source);
}

void TXHitItem::SetHit(TXHitType Value)
{
    // Out-of-range values are ignored, leaving both Hit and Cursor as they were.
    if (Integer(Value) >= xhtCount)
        return;
    FHit = Value;
    FCursor = HitTypeCursor(Value);
}

TXHitItemHost* TXHitItem::Host() const
{
    // Null when the item's collection is not a hit item host.
    return dynamic_cast<TXHitItemHost*>(Collection());
}

bool TXHitItem::Execute()
{
    bool Handled = false;
    bool Freed = false;
    {
        // Freed is read while the watch still spans the HandleHit call.
        TLifeWatch Watch(FLife);
        TXHitItemHost* H = Host();
        Handled = H && H->HandleHit(this);
        Freed = Watch.Freed();
    }
    // When the handler freed the item, the answer comes only from the local, not from the item's
    // members.
    if (Handled || Freed)
        return Handled;
    // The shell calls no handler of ours; only Hit may free the item, and
    // nothing follows it.
    Handled = RunOwnAction();
    // Host is looked up again. The host hears Hit only when neither HandleHit nor the own action
    // took the item.
    if (!Handled)
        if (TXHitItemHost* H = Host())
            H->Hit(this);
    return Handled;
}

bool IsLinkURL(const String& URL)
{
    for (StringView Scheme : { StringView(u"http://"), StringView(u"https://"), StringView(u"mailto:") })
        if (URL.size() > Scheme.size() && SameText(StringView(URL).substr(0, Scheme.size()), Scheme))
            return true;
    return false;
}

bool TXHitItem::RunOwnAction()
{
    // Items come from skins, designs and packs, and a web item's address
    // from a picture's credits: what they name only ever opens, a file as
    // a document (a program shows its folder), an address only as a link,
    // so nothing of the data ever runs.
    switch (FHit) {
    case xhtExe: {
        const String File = ExpandPathMacros(FCommand);
        // An empty path answers false, so the host's Hit still runs.
        if (File.empty())
            return false;
        OpenDocumentOrFolder(File);
        return true;
    }
    case xhtMail:
        // Answers true even when QVSystem is null and no mail is sent.
        if (FArgs.empty())
            return false;
        if (TXQVSystem* System = QVSystem())
            System->MailTo(ExpandPathMacros(FArgs));
        return true;
    case xhtWeb: {
        // Trimmed after macro expansion, so an address made only of spaces counts as empty.
        const String URL = Trim(ExpandPathMacros(FArgs));
        if (URL.empty())
            return false;
        if (IsLinkURL(URL))
            OpenDocument(URL);
        return true; // another scheme is refused, and that is all
    }
    default: return false;
    }
}

void TXHitItem::ExecuteOr(const TXHitItemProc& Handler)
{
    TLifeWatch Watch(FLife);
    // Stops when Execute handled the item, when the item was freed, or when no handler is given.
    if (Execute() || Watch.Freed() || !Handler)
        return;
    // The copy keeps the callable alive while it runs, even if what Handler refers to changes
    // during the call.
    const TXHitItemProc Call = Handler;
    Call(this);
}

// ---- TXHitAreaItem ----

void TXHitAreaItem::Init()
{
    inherited::Init();
    FState = 0;
    FPaintState = cstOff;
}

bool TXHitAreaItem::AssignFrom(TPersistent* Source)
{
    if (auto* Other = DynamicCast<TXHitAreaItem>(Source)) {
        FRect = Other->FRect;
        FPaintState = Other->FPaintState;
        FState = Other->FState;
    }
    return inherited::AssignFrom(Source);
}

String TXHitAreaItem::Area() const
{
    return RectToText(FRect);
}

void TXHitAreaItem::SetArea(const String& Value)
{
    FRect = RectFromText(Value);
}

bool TXHitAreaItem::IncludeState(Integer Bit)
{
    return ChangeState(Bit, true);
}

bool TXHitAreaItem::ExcludeState(Integer Bit)
{
    return ChangeState(Bit, false);
}

bool TXHitAreaItem::ChangeState(Integer Bit, bool On)
{
    // A bit outside 0..7 changes no flag, but the paint state is still derived again from the
    // flags.
    if (Bit >= 0 && Bit <= 7)
        FState = On ? Byte(FState | (1 << Bit)) : Byte(FState & ~(1 << Bit));
    const TXPaintState Old = FPaintState;
    FPaintState = PaintStateFromFlags(FState);
    const bool Changed = FPaintState != Old;
    // Only bit 4 goes on. It runs on every call, even when the bit was already set that way:
    // including runs the item and then AreaSelected, and excluding only calls AreaDeselected.
    if (Bit != 4)
        return Changed;
    bool Freed = false;
    if (On) {
        TLifeWatch Watch(FLife);
        Execute();
        Freed = Watch.Freed();
    }
    if (!Freed)
        if (auto* Host = dynamic_cast<TXAreaItemHost*>(Collection()))
            On ? Host->AreaSelected(this) : Host->AreaDeselected(this);
    // Reports a change of paint state, not of the bit.
    return Changed;
}

// ---- TXHitAspect ----

void TXHitAspect::Create(Integer AMonitor, TXHitItem* Item)
{
    inherited::Create();
    Monitor = AMonitor;
    // Without an item, Hit, Name, Command and Args keep their initial values.
    if (Item) {
        Hit = Item->Hit();
        Name = Item->DisplayName();
        Command = Item->Command();
        Args = Item->Args();
    }
}
