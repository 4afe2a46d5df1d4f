// The settings pages on a desktop engine that records the commands they
// send instead of acting on them, two monitors, English words.
#pragma once
#include "lumeno/tests/DeskEngineFixture.h"
#include "framework/core/XSpark.Lg.English.h"
#include "platform/rtl/StrUtils.h"

namespace LumenoTesting {

class TRecordingEngine : public TXFotoDeskEngine {
    X_CLASS_TEMPLATE(TRecordingEngine, TXFotoDeskEngine, u"TRecordingEngine")
public:
    // "name" for a text command, "#number" for a numbered one; the hit name
    // after a blank when there is one.
    std::vector<std::pair<Integer, String>> Sent;
    void DoCommand(TObject*, Integer Monitor, TXHitType, const String& HitName, const String& Command,
        const String&) override
    {
        Sent.push_back({ Monitor, HitName.empty() ? Command : Command + u" " + HitName });
    }
    void DoIntCommand(TObject*, Integer Monitor, TXHitType, const String& HitName, Integer Command,
        const String&) override
    {
        Sent.push_back({ Monitor, u"#" + IntToStr(Command) });
    }
};

class SettingsPages : public DeskEngine {
protected:
    void SetUp() override
    {
        DeskEngine::SetUp();
        // One adapter per monitor: the monitor boxes list a line for each.
        TMonitorDesc First = Monitor({ 0, 0, 320, 200 }, true), Second = Monitor({ 320, 0, 560, 160 }, false);
        First.Adapter = 0;
        First.AdapterName = u"Dummy adapter A";
        Second.Adapter = 1;
        Second.AdapterName = u"Dummy adapter B";
        Screen.SetMonitors({ First, Second });
        UseEngine(New<TRecordingEngine>(static_cast<TComponent*>(nullptr)));
        ::LoadEnglishWords();
        Prepare();
    }
    TRecordingEngine* Recorder() const { return static_cast<TRecordingEngine*>(Engine.get()); }
    // What was sent since the last call.
    std::vector<std::pair<Integer, String>> Sent()
    {
        auto Result = Recorder()->Sent;
        Recorder()->Sent.clear();
        return Result;
    }
    TXFotoDeskMonitorIniItem* MonitorItem(Integer I) const { return Ini->Desktop()->Monitors()->Items(I); }
};

using TSentList = std::vector<std::pair<Integer, String>>;

}
