#pragma once
// A list whose buttons act on its chosen row. An item view marks a row as
// its current one by itself (the first, as the list takes the focus; a
// neighbour, when the current one goes) and draws it as if it were chosen
// while nothing is, so a list of one row looks chosen and its buttons do
// nothing. With ChooseCurrentRow such a row is chosen as well: the row that
// looks chosen is the row the buttons act on. Call it once the view has its
// model (a new model brings a new selection model).
class QAbstractItemView;

void ChooseCurrentRow(QAbstractItemView* view);
