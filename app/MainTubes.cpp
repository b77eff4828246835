// The main window's tube-set command: the picker on the tube file, the data-file editor window
// for its Edit Database, and the picked set loaded.
#include "app/Main.h"

#include "app/AppSettings.h"
#include "app/TubeBase.h"
#include "inipad/MvIniPad.h"

TTubeForm& TMainForm::TubeForm()
{
    // Made on first use: start-up stays quick, and most sessions never change the tube set.
    return *FTubeForm.get([this] {
        auto form = std::make_unique<TTubeForm>(this);
        if (EditTubeDatabase)
            form->SetEditDatabase(EditTubeDatabase);
        else
            form->SetEditDatabase([this](const std::string& FileName) { EditInIniPad(FileName); });
        return form;
    });
}

TIniPadForm& TMainForm::IniPadForm(const std::string& StartFileName)
{
    // Made on first use as well: the editor's window costs start-up time nobody waits for.
    return *FIniPadForm.get([&] { return std::make_unique<TIniPadForm>(this, StartFileName); });
}

bool TMainForm::CloseIniPad()
{
    return !FIniPadForm.built() || !FIniPadForm->isVisible() || FIniPadForm->close();
}

void TMainForm::EditInIniPad(const std::string& FileName)
{
    TIniPadForm& pad = IniPadForm();
    if (!pad.EditFile(FileName)) return;
    pad.ShowModal();
    ModalReturned();
}

void TMainForm::ActionEditTubesExecute()
{
    TTubeForm& form = TubeForm();
    form.FileName = app::TubeFileName();
    // Only OK changes the set; after Cancel the sizes stay those of the set in use, even when
    // the file was edited meanwhile.
    if (form.exec() == QDialog::Accepted) {
        TubeSet = QString::fromStdString(form.TubeSet);
        FChosenTubeSet = TubeSet;
        // Loads the set, ranges the up-downs over its sizes and names it in status panel 1.
        LoadTubes();
    }
    ModalReturned();
}
