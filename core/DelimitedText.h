#pragma once
// Splitting a list typed as one text: label lists ("工作,家庭" or "工作 家庭")
// and the fields of a repeat rule ("1,15,3").
//
// Commas and blanks (any character up to the space) separate the items;
// blanks around a comma belong to the separator; a double quote starts an
// item that may hold commas and blanks, with "" standing for one quote. Two
// commas in a row give an empty item, and so does a comma at the very end.
#include <QString>
#include <QStringList>

QStringList SplitDelimitedText(const QString& text);
