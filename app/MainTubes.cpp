// The main window's tube-set command: the picker on the tube file, and the picked set loaded.
#include "app/Main.h"

#include "app/TubeBase.h"
#include "app/AppSettings.h"

TTubeForm& TMainForm::TubeForm()
{
    // Made on first use: start-up stays quick, and most sessions never change the tube set.
    if (!FTubeForm) {
        FTubeForm = new TTubeForm(this);
        FTubeForm->SetEditDatabase(EditTubeDatabase);
    }
    return *FTubeForm;
}

void TMainForm::ActionEditTubesExecute()
{
    TTubeForm& form = TubeForm();
    form.FileName = app::ExeDir() + "Tubes.ini";
    // Only OK changes the set; after Cancel the sizes stay those of the set in use, even when
    // the file was edited meanwhile.
    if (form.exec() == QDialog::Accepted) {
        TubeSet = QString::fromStdString(form.TubeSet);
        // Loads the set, ranges the up-downs over its sizes and names it in status panel 1.
        LoadTubes();
    }
    ModalReturned();
}
