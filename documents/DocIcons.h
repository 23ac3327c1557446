#pragma once
// The small pictures of the documents view's trees and lists, drawn by the
// program: 0 a root, 1 a group (also a diary year or month), 2 a document,
// 3 a protected document, 4 a protected document without its flag set,
// 5 a group with a protection text, 7 a diary entry, 8 a protected diary entry.
#include <QIcon>

QIcon DocViewIcon(int image);
