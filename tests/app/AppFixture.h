#pragma once
// A running program in the test process: its own program folder with the shipped data files,
// the shared data of the source tree, recorded message boxes and URL openings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/AppMain.h"
#include "app/Main.h"
#include "engine/MvRefrig.h"
#include <QListWidget> // MvEntryGrid.h holds a QPointer to it
#include "entry/MvEntryGrid.h"
#include "foundation/MvApplicationPath.h"
#include "platform/Seams.h"
#include "tests/common/TestSupport.h"

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDir = vt::test::MakeTempDir("bin");
        for (const char* f : {"Tubes.ini", "Limits.ini"}) {
            const auto src = vt::test::SourceDataDir() / f;
            if (std::filesystem::exists(src)) std::filesystem::copy_file(src, ProgramDir / f);
        }
        SetApplicationDir(ProgramDir.string());
        SetSharedDataDir(vt::test::SourceDataDir().string());
        platform::SetMessageHandler([this](const platform::MessageRequest& r) {
            Messages.push_back(r.text);
            Titles.push_back(r.title);
            return platform::mrOK;
        });
        platform::SetOpenUrlHandler([this](const std::string& url) {
            Urls.push_back(url);
            return OpenResult;
        });
        InitialiseUnits();
    }

    void TearDown() override
    {
        if (Windows) Stop();
        platform::SetMessageHandler(nullptr);
        platform::SetOpenUrlHandler(nullptr);
    }

    // Creates the program's windows as the main block does and shows the main window.
    void Start()
    {
        Windows = std::make_unique<TApplicationWindows>();
        Form()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form()));
    }

    // Closes the main window (which saves everything) and ends the program's windows.
    void Stop()
    {
        Form()->close();
        Windows.reset();
    }

    // Closes the main window (which saves everything) and starts again.
    void Restart()
    {
        Stop();
        Start();
    }

    TMainForm* Form() const { return Windows->MainForm.get(); }

    // A value typed into the grid and committed: the row's text and the grid's data event.
    void Enter(int row, double baseValue)
    {
        Form()->Grid->SetRowValue(1, row, baseValue);
        Form()->Grid->OnDoSetData(*Form()->Grid, 1, row);
    }

    // Text typed into the value cell of a row with the keyboard and left uncommitted: the
    // grid's in-place editor stays open.
    void TypeWithoutCommit(int row, const char* text)
    {
        QApplication::setActiveWindow(Form());
        Form()->Grid->setFocus();
        Form()->Grid->FocusCell(1, row, true);
        QTest::keyClicks(Form()->Grid, text);
        ASSERT_TRUE(Form()->Grid->EditorMode());
    }

    // Inputs of one case: the refrigerant by name, then grid rows 2 to 9 in base units.
    struct TInputs {
        const char* refrigerant;
        double duty, evap, cond, superheat, subcooling, suction, liquid, discharge;
    };
    static constexpr TInputs kDefaultInputs = {"R22", 12, 5, 47, 7.5, 5, 10, 10, 1};
    // Even the largest tube loses more than the suction and discharge lines' pressure.
    static constexpr TInputs kLongLines = {"R22", 5000, 5, 60, 7.5, 5, 1500, 1500, 1500};
    // The largest suction tube would end below R744's triple point.
    static constexpr TInputs kBelowTriplePoint = {"R744", 1949.324, -50, 9.7, 5.4, 0.4, 174.7, 164.8, 300};

    // Typed into the grid and committed, row by row.
    void EnterInputs(const TInputs& in)
    {
        const auto& names = engine::RefrigLib().RefrigerantNames;
        const auto found = std::find(names.begin(), names.end(), in.refrigerant);
        ASSERT_NE(found, names.end()) << in.refrigerant;
        Enter(1, static_cast<int>(found - names.begin()));
        const double values[] = {in.duty,       in.evap,    in.cond,   in.superheat,
                                 in.subcooling, in.suction, in.liquid, in.discharge};
        for (int row = 2; row <= 9; ++row) Enter(row, values[row - 2]);
    }

    QString Cell(int row, int col = 1) const { return Form()->Grid->GetCells(col, row); }
    QString Panel(int i) const { return Form()->StatusPanels[i]->text(); }

    std::filesystem::path ProgramDir;
    std::unique_ptr<TApplicationWindows> Windows;
    std::vector<std::string> Messages;
    std::vector<std::string> Titles;
    std::vector<std::string> Urls;
    bool OpenResult = true;
};
