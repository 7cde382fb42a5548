// Writing the table as CSV or as one JSON document.
#pragma once

#include "table_request.h"
#include "table_rows.h"

#include <cstdio>
#include <string>
#include <vector>

// A cell as CSV text: nothing for an empty cell, numbers in the shortest form that reads back
// to the same double, and texts quoted as RFC 4180 asks when they hold a comma, a double quote,
// a carriage return or a line feed (quotes inside doubled).
std::string csv_field(const TableCell &cell);

// Writes the table of objects (all with sectors of tree) to out: CSV has a header line of the
// column names and one line per row, each ended by "\n"; JSON is one list of row objects with
// the column names as keys in column order, null for empty cells. Rows come object by object,
// sectors in preorder. Returns false when out reports a write error.
bool write_table(FILE *out, TableFormat format, const std::vector<TableObject> &objects,
                 const SectorTree &tree);

// Writes one line to err for every sector of objects whose axes the core's construction could not
// make from the rows it lists ("octant_table: label 62 sector 0.1: cannot compute eigenvectors",
// without "label L " for the whole scene as one object), objects in order, sectors in preorder.
// The rows of those sectors still hold the axes the core completed.
void warn_of_failed_axes(FILE *err, const std::vector<TableObject> &objects,
                         const SectorTree &tree);
