// The merge fields' default values in a two-column grid.
#include "ui/outgoing/tdlg_default_field_vals.h"

#include "core/settings.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orv::ui {

namespace {
// Rows 0 to 3 map to the full name, first name, surname and company defaults. That order must
// match the field captions in the constructor, and any other row is out of range.
std::string *defaults(core::Settings &s, int row) {
    std::string *values[] = {&s.DefaultFullName, &s.DefaultFirstName, &s.DefaultSurname, &s.DefaultCompany};
    return values[row];
}
} // namespace

TdlgDefaultFieldVals::TdlgDefaultFieldVals(core::Settings &settings, QWidget *parent)
    : QDialog(parent), settings_(settings) {
    setObjectName("dlgDefaultFieldVals");
    setWindowTitle("Default Field Values");
    auto *layout = new QVBoxLayout(this);
    auto *explanation =
        new QLabel("A default value replaces a field for recipients who have no value for it, for example "
                   "\"Sir/Madam\" in place of an empty first name.",
                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    // The grid has four rows of two columns: the field name and its default value.
    grdValues = new QTableWidget(4, 2, this);
    grdValues->setObjectName("grdValues");
    grdValues->setAccessibleName("Default Field Values");
    grdValues->setHorizontalHeaderLabels({"Field", "Default Value"});
    grdValues->verticalHeader()->hide();
    grdValues->horizontalHeader()->setStretchLastSection(true);
    const char *fields[] = {"Full Name", "First Name", "Surname", "Company"};
    for (int row = 0; row < 4; ++row) {
        auto *name = new QTableWidgetItem(fields[row]);
        // Leaving only ItemIsEnabled makes the name cells neither editable nor selectable, so only
        // the value column can be changed.
        name->setFlags(Qt::ItemIsEnabled);
        grdValues->setItem(row, 0, name);
        grdValues->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(*defaults(settings, row))));
    }
    layout->addWidget(grdValues);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(380, 240);
}

// Only OK writes the values back, each one trimmed; Cancel leaves the settings as they were. A
// cleared cell stores an empty default.
void TdlgDefaultFieldVals::accept() {
    for (int row = 0; row < 4; ++row)
        *defaults(settings_, row) = grdValues->item(row, 1)->text().trimmed().toStdString();
    QDialog::accept();
}

} // namespace orv::ui
