#pragma once

// Reads the IEEE registry CSV files of the committed snapshot, so that tests
// compare the generated tables and text with their source.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vendor_test {

struct RegistryRow {
  std::string assignment;  // hex digits, "002272"
  std::string name;        // as the registry spells it
};

// RFC 4180 fields: quoted fields may hold commas, doubled quotes and line
// breaks. The header line is skipped.
inline std::vector<RegistryRow> ReadRegistryCsv(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();

  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(field);
      field.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      fields.push_back(field);
      field.clear();
      records.push_back(fields);
      fields.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty() || !fields.empty()) {
    fields.push_back(field);
    records.push_back(fields);
  }

  std::vector<RegistryRow> rows;
  for (std::size_t r = 1; r < records.size(); ++r) {
    if (records[r].size() < 3) continue;
    rows.push_back({records[r][1], records[r][2]});
  }
  return rows;
}

inline std::string RegistryPath(const char* file) { return std::string(VENDOR_DATA_DIR) + "/ieee/" + file; }

}  // namespace vendor_test
