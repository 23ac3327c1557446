#pragma once
// A drop-down list of colour texts ("clBlack", "$00BBGGRR"). Entry 0 is the
// custom colour, shown as a small square and "自定义..."; the others show a
// bar of their colour. Choosing entry 0 opens the colour dialog; the chosen
// colour becomes entry 0 (as its colour text) and stays selected.
#include <QComboBox>
#include <functional>

class ColorList : public QComboBox {
    Q_OBJECT
public:
    explicit ColorList(QWidget* parent = nullptr);

    // The entries after the custom one.
    void setEntries(const QStringList& colorTexts);
    void setCustom(const QString& colorText);
    QString custom() const;
    // Selects the later entry whose text equals colorText, else entry 0.
    void selectText(const QString& colorText);
    // The colour text of the selected entry (entry 0 when none is selected).
    QString colorText() const;
    QString textAt(int index) const;

    // The colour dialog; tests put their own in place. An invalid colour is Cancel.
    using Picker = std::function<QColor(QWidget* parent, const QColor& initial)>;
    static Picker pickColor;
    static void resetPicker();

private:
    void chooseCustom();
    void paintEntry(int index);
};
