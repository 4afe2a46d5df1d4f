/*
 * Checks TComponent ownership: naming rules within an owner, the order in which an owner frees its
 * components, insert, remove and free notifications, refused owner cycles, cleanup after a failed
 * Create, and the loading and destroying state flags. TProbe writes a line to a shared log when it
 * is freed and when it hears about another component, and the notification tests compare that log
 * with an exact expected sequence. The log exists only while a TLogScope is alive, so outside
 * those tests the pointer is null and nothing is recorded. NewProbe names a component before
 * inserting it, so the owner's uniqueness check and the opInsert log line both see the final name.
 */
#include "platform/rtl/Component.h"
#include <gtest/gtest.h>

namespace {

// Null whenever no TLogScope is alive; Record then drops the line, so TProbe also works in tests
// that keep no log.
std::vector<String>* Log = nullptr;
void Record(const String& Line)
{
    if (Log)
        Log->push_back(Line);
}

// Points Log at its own Lines for its lifetime. The destructor sets Log to null instead of
// restoring an earlier scope, so scopes are not nested.
struct TLogScope {
    std::vector<String> Lines;
    TLogScope() { Log = &Lines; }
    ~TLogScope() { Log = nullptr; }
};

class TProbe : public TComponent {
    X_CLASS(TProbe, TComponent)
public:
    void BeforeDestruction() override
    {
        // Logged before the base call, so in a freed owner's trace its own line comes before the
        // lines from its components being freed.
        Record(u"free " + Name());
        inherited::BeforeDestruction();
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        inherited::Notification(AComponent, Operation);
        // Only notifications about other components are logged.
        if (AComponent != this)
            Record(Name() + (Operation == opInsert ? u" +" : u" -") + AComponent->Name());
    }
};

class TFailing : public TComponent {
    X_CLASS(TFailing, TComponent)
public:
    void Create(TComponent* AOwner) override
    {
        // The base Create runs with the owner first and then the throw follows; the test expects
        // the owner to end up holding no components.
        inherited::Create(AOwner);
        throw EAbort(u"no");
    }
};

TProbe* NewProbe(TComponent* Owner, const char* Name)
{
    // Made unowned and named first, so the insert checks the name against the owner's other
    // components and the opInsert line carries the name.
    auto* P = New<TProbe>(nullptr);
    P->SetName(S(Name));
    if (Owner)
        Owner->InsertComponent(P);
    return P;
}

class TDestroyWatch : public TComponent {
    X_CLASS(TDestroyWatch, TComponent)
public:
    bool* SawDestroying = nullptr;
    // Writes through SawDestroying, which the test sets right after New.
    void BeforeDestruction() override
    {
        *SawDestroying = ComponentState().Contains(csDestroying);
        inherited::BeforeDestruction();
    }
};

}
X_REGISTER_CLASS(TProbe)
X_REGISTER_CLASS(TFailing)
X_REGISTER_CLASS(TDestroyWatch)

TEST(Component, NamesAreIdentifiersUniqueWithinTheOwner)
{
    auto Owner = MakeOwned<TComponent>(nullptr);
    TComponent* Frame = NewProbe(Owner.get(), "Frame");
    TComponent* Other = NewProbe(Owner.get(), "");

    struct Case {
        const char* Name;
        const char16_t* Error;
    };
    // A null Error means the name is accepted. The empty name is allowed, and FRAME shows that
    // names are compared without regard to case.
    const Case Cases[] = {
        { "Frame1", nullptr },
        { "_x9", nullptr },
        { "", nullptr },
        { "FRAME", u"A component named FRAME already exists" },
        { "9Lives", u"''9Lives'' is not a valid component name" },
        { "Two Words", u"''Two Words'' is not a valid component name" },
        { "Dot.Name", u"''Dot.Name'' is not a valid component name" },
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        try {
            Other->SetName(S(C.Name));
            EXPECT_EQ(C.Error, nullptr);
            EXPECT_EQ(Other->Name(), S(C.Name));
        } catch (const EComponentError& E) {
            ASSERT_NE(C.Error, nullptr);
            EXPECT_EQ(E.Message(), C.Error);
        }
        // Clears the name so each case starts from an unnamed Other.
        Other->SetName(u"");
    }
    // Renaming a component to another spelling of its own name is no clash.
    Frame->SetName(u"FRAME");
    EXPECT_EQ(Owner->FindComponent(u"frame"), Frame);
    // Other has the empty name yet is not found, so the empty name never matches.
    EXPECT_EQ(Owner->FindComponent(u""), nullptr);

    // Inserting a component whose name is taken is refused and moves nothing.
    auto Elsewhere = MakeOwned<TComponent>(nullptr);
    TComponent* Clash = NewProbe(Elsewhere.get(), "frame");
    EXPECT_THROW(Owner->InsertComponent(Clash), EComponentError);
    // The failed insert leaves Clash with its old owner, and Owner still holds just Frame and
    // Other.
    EXPECT_EQ(Clash->Owner(), Elsewhere.get());
    EXPECT_EQ(Owner->ComponentCount(), 2);
}

TEST(Component, OwnerFreesItsComponentsLastFirstAndTellsTheRest)
{
    TLogScope Scope;
    auto* Owner = NewProbe(nullptr, "Owner");
    NewProbe(Owner, "A");
    NewProbe(Owner, "B");
    TComponent* C = NewProbe(Owner, "C");
    EXPECT_EQ(C->ComponentIndex(), 2);
    EXPECT_EQ(Owner->Components(1)->Name(), u"B");
    EXPECT_THROW(Owner->Components(3), EArgumentOutOfRangeException);
    Scope.Lines.clear();

    Owner->Free();
    // Owner logs first, then frees C, B and A in reverse order of insertion. Each freed child is
    // announced with opRemove to its remaining siblings, last sibling first, and then to the
    // owner.
    const std::vector<String> Expected {
        u"free Owner",
        u"free C",
        u"B -C",
        u"A -C",
        u"Owner -C",
        u"free B",
        u"A -B",
        u"Owner -B",
        u"free A",
        u"Owner -A",
    };
    EXPECT_EQ(Scope.Lines, Expected);
}

TEST(Component, InsertRemoveAndFreeNotificationsReachWhoAsked)
{
    TLogScope Scope;
    auto* Form = NewProbe(nullptr, "Form");
    auto* Watcher = NewProbe(nullptr, "Watcher");
    auto* Button = NewProbe(Form, "Button");
    Button->FreeNotification(Watcher);
    EXPECT_TRUE(Watcher->ComponentState().Contains(csFreeNotification));

    // Moving to another owner: the old owner hears opRemove, the new opInsert.
    auto* Panel = NewProbe(nullptr, "Panel");
    Panel->InsertComponent(Button);
    EXPECT_EQ(Button->Owner(), Panel);
    EXPECT_EQ(Form->ComponentCount(), 0);

    Button->Free();
    // Creation logs Form +Button. The move logs removal from Form and then insertion into Panel.
    // Freeing Button tells the free-notification watcher before its owner Panel.
    const std::vector<String> Expected {
        u"Form +Button",
        u"Form -Button",
        u"Panel +Button",
        u"free Button",
        u"Watcher -Button",
        u"Panel -Button",
    };
    EXPECT_EQ(Scope.Lines, Expected);
    // The flag is cleared once Watcher no longer watches anything.
    EXPECT_FALSE(Watcher->ComponentState().Contains(csFreeNotification));

    // Free notification works both ways: freeing the watcher unlinks it.
    auto* Label = NewProbe(nullptr, "Label");
    Label->FreeNotification(Watcher);
    Scope.Lines.clear();
    Watcher->Free();
    Label->Free();
    // Freeing Watcher first tells Label and breaks the link, so freeing Label afterwards sends
    // nothing to the freed Watcher.
    EXPECT_EQ(Scope.Lines, (std::vector<String> { u"free Watcher", u"Label -Watcher", u"free Label" }));
    Panel->Free();
    Form->Free();
}

TEST(Component, OwnerCyclesAreRefused)
{
    auto* Root = NewProbe(nullptr, "Root");
    auto* Child = NewProbe(Root, "Child");
    EXPECT_THROW(Child->InsertComponent(Root), EComponentError);
    // A component cannot own itself either.
    EXPECT_THROW(Child->InsertComponent(Child), EComponentError);
    EXPECT_EQ(Root->Owner(), nullptr);
    Root->Free();
}

TEST(Component, FailedCreateLeavesTheOwnerClean)
{
    TLogScope Scope;
    auto* Owner = NewProbe(nullptr, "Owner");
    EXPECT_THROW(New<TFailing>(Owner), EAbort);
    EXPECT_EQ(Owner->ComponentCount(), 0);
    Owner->Free();
}

TEST(Component, StateFollowsLoadingAndDestroying)
{
    auto* Owner = New<TComponent>(nullptr);
    bool ChildSawDestroying = false;
    New<TDestroyWatch>(Owner)->SawDestroying = &ChildSawDestroying;
    // csLoading is set by hand here; Loaded is expected to clear it.
    Owner->SetComponentStateItem(csLoading, true);
    Owner->Loaded();
    EXPECT_FALSE(Owner->ComponentState().Contains(csLoading));
    Owner->Free();
    // When its owner frees it, the child is expected to already see csDestroying inside its own
    // BeforeDestruction.
    EXPECT_TRUE(ChildSawDestroying);
}
