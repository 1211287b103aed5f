// Writes the sample databases MemoDB.pdb, ToDoDB.pdb and AddressDB.pdb into
// the directory given as the only argument. The texts are kept here in
// UTF-8 and converted to Shift_JIS, as the handheld stores them.
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/pdb_builder.h"

namespace {

// UTF-8 to Shift_JIS; the texts here are all in JIS X 0208.
std::string sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("no UTF-8 to Shift_JIS conversion");
  }
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* from = in.data();
  std::size_t fromLeft = in.size();
  char* to = out.data();
  std::size_t toLeft = out.size();
  std::size_t done = iconv(cd, &from, &fromLeft, &to, &toLeft);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("cannot convert: " + utf8);
  }
  out.resize(out.size() - toLeft);
  return out;
}

// A written form with its reading behind the separator.
std::string withReading(const std::string& text, const std::string& reading) {
  return sjis(text) + '\x01' + sjis(reading);
}

enum Field {
  Family = 0,
  Given = 1,
  Company = 2,
  Phone1 = 3,
  Phone2 = 4,
  Phone3 = 5,
  Street = 8,
  City = 9,
  Prefecture = 10,
  PostalCode = 11,
  Title = 13,
  Note = 18,
};

struct Card {
  std::uint32_t phoneLabels;
  std::vector<std::pair<Field, std::string>> fields;  // In field order.
};

std::string card(const Card& c) {
  std::uint32_t flags = 0;
  std::vector<std::string> texts;
  std::uint8_t companyOffset = 0;
  std::size_t at = 0;
  for (const auto& [field, text] : c.fields) {
    flags |= 1u << field;
    if (field == Company) {
      companyOffset = static_cast<std::uint8_t>(at + 1);
    }
    texts.push_back(text);
    at += text.size() + 1;
  }
  return addressData(c.phoneLabels, flags, texts, companyOffset);
}

PdbDatabase memos() {
  return {
      "MemoDB",
      {"Unfiled", "Business", "Personal", sjis("日記")},
      {
          {0x40, 0x13a7, memoData("Shopping list\nmilk, eggs\nbread")},
          {0x41, 0x13a8, memoData("Meeting notes\n- budget\n- schedule")},
          {0x03, 0x13a9, memoData(sjis("今日の日記\n晴れ。駅まで散歩した。"))},
          {0x92, 0x13ab, memoData("Locker\nnumber 12")},
      }};
}

PdbDatabase toDos() {
  return {"ToDoDB",
          {"Unfiled", "Business", "Personal"},
          {
              {0x40, 0x2001,
               toDoData(dueDate(2026, 12, 24), 1, "Buy a present",
                        "Something for the tea ceremony")},
              {0x01, 0x2002,
               toDoData(0xFFFF, 0x83, "Call the office\nabout the budget", "")},
              {0x42, 0x2003,
               toDoData(dueDate(2027, 1, 5), 2, sjis("年賀状を書く"),
                        sjis("住所録を確認する"))},
          }};
}

PdbDatabase addresses() {
  Card yamada{0x470,  // Work, mobile, e-mail.
              {{Family, withReading("山田", "やまだ")},
               {Given, withReading("太郎", "たろう")},
               {Company, withReading("株式会社サンプル", "さんぷる")},
               {Phone1, "03-1234-5678"},
               {Phone2, "090-1111-2222"},
               {Phone3, "taro@example.jp"},
               {Street, sjis("丸の内1-1")},
               {City, sjis("千代田区")},
               {Prefecture, sjis("東京都")},
               {PostalCode, "100-0005"},
               {Note, sjis("午後5時以降に電話\nCall after 5pm")}}};
  Card sato{0x21,  // Home, fax.
            {{Family, withReading("佐藤", "さとう")},
             {Given, withReading("花子", "はなこ")},
             {Phone1, "045-111-2222"},
             {Phone2, "045-111-3333"},
             {Title, sjis("部長")}}};
  Card office{0x5,  // Main number.
              {{Company, withReading("東京営業所", "とうきょうえいぎょうしょ")},
               {Phone1, "03-9999-0000"}}};
  return {"AddressDB",
          {sjis("未分類"), sjis("ビジネス"), sjis("パーソナル")},
          {
              {0x41, 0x13aa, card(yamada)},
              {0x42, 0x13ab, card(sato)},
              {0x40, 0x13ac, card(office)},
          }};
}

void save(const std::string& directory, const PdbDatabase& database) {
  std::string path = directory + "/" + database.name + ".pdb";
  std::ofstream out(path, std::ios::binary);
  out << buildPdb(database);
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: generate_examples DIRECTORY\n");
    return 2;
  }
  try {
    save(argv[1], memos());
    save(argv[1], toDos());
    save(argv[1], addresses());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "generate_examples: %s\n", error.what());
    return 1;
  }
  return 0;
}
