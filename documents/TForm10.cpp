/*
 * Runs the document label picker and passes label changes on to one handler shared by all its
 * instances; setting a new handler replaces the former.
 */
#include "documents/TForm10.h"


namespace {
std::function<void()>& documentLabelsChanged()
{
    static std::function<void()> handler;
    return handler;
}
} // namespace

TForm10::TForm10(QWidget* parent) : LabelPickerDialog(parent, QStringLiteral("Form10"))
{
    loadFamily(LabelStore::Family::Documents, QStringLiteral("DForm"), QStringLiteral("ISAllPX"));
}

TForm10::~TForm10() = default;

void TForm10::setLabelsChangedHandler(std::function<void()> handler) { documentLabelsChanged() = std::move(handler); }

void TForm10::labelsChanged()
{
    // Without a handler a change is simply not reported.
    if (documentLabelsChanged()) documentLabelsChanged()();
}

bool TForm10::PickDocumentLabels(QWidget* parent, QString& labels)
{
    return runPicker(new TForm10(parent), parent, labels);
}
