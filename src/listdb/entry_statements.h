// The prepared statements of the entry operations, made once per connection and reused: a request
// costs a lookup and a write, not a compilation.
#pragma once

#include "listdb/sql.h"

namespace orv::listdb {

// The entries-table columns after "Index", in table order.
inline constexpr const char *kEntryColumns =
    "Item, Category, Bounces, Comments, Name, Salutation, SendRights, Surname, Company, Address, City, "
    "State, "
    "ZIP, Country, LastBounce, Status, NewUser, SearchHit, Tagged, PlainText, InsertDate";

// The prepared statements the entry operations use on one connection. Addresses and groups are
// compared with COLLATE NOCASE, and the single-row lookups order by Index with LIMIT 1, so among
// several entries of an address the one with the lowest Index is the one found.
struct EntryStatements {
    // Each SQL text is compiled here once. Both inserts fill the same defaults: Bounces 0,
    // LastBounce NULL, Status -1, NewUser 1, and SearchHit, Tagged and PlainText 0. updateOld
    // always replaces Comments but replaces a name or address field only when its parameter is
    // non-empty, so an update that brings only a new City keeps the stored Name.
    explicit EntryStatements(sqlite3 *db)
        : handle(db),
          findByItem(
              db, "SELECT \"Index\" FROM mailist WHERE Item = ?1 COLLATE NOCASE ORDER BY \"Index\" LIMIT 1"),
          findByItemGroup(db, "SELECT \"Index\" FROM mailist WHERE Item = ?1 COLLATE NOCASE "
                              "AND Category = ?2 COLLATE NOCASE ORDER BY \"Index\" LIMIT 1"),
          insert(db, "INSERT INTO mailist (Item, Category, Bounces, Comments, Name, Salutation, SendRights, "
                     "Surname, Company, Address, City, State, ZIP, Country, LastBounce, Status, NewUser, "
                     "SearchHit, Tagged, PlainText, InsertDate) "
                     "VALUES (?1, ?2, 0, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, NULL, -1, 1, 0, 0, "
                     "0, ?14)"),
          // The same row when the request brings no name or fields (an import of addresses).
          insertPlain(
              db, "INSERT INTO mailist (Item, Category, Bounces, Comments, Name, Salutation, SendRights, "
                  "Surname, Company, Address, City, State, ZIP, Country, LastBounce, Status, NewUser, "
                  "SearchHit, Tagged, PlainText, InsertDate) "
                  "VALUES (?1, ?2, 0, ?3, '', '', ?4, '', '', '', '', '', '', '', NULL, -1, 1, 0, 0, 0, ?5)"),
          updateOld(db, "UPDATE mailist SET Comments = ?2, "
                        "Name = CASE WHEN ?3 <> '' THEN ?3 ELSE Name END, "
                        "Salutation = CASE WHEN ?4 <> '' THEN ?4 ELSE Salutation END, "
                        "Surname = CASE WHEN ?5 <> '' THEN ?5 ELSE Surname END, "
                        "Company = CASE WHEN ?6 <> '' THEN ?6 ELSE Company END, "
                        "Address = CASE WHEN ?7 <> '' THEN ?7 ELSE Address END, "
                        "City = CASE WHEN ?8 <> '' THEN ?8 ELSE City END, "
                        "State = CASE WHEN ?9 <> '' THEN ?9 ELSE State END, "
                        "ZIP = CASE WHEN ?10 <> '' THEN ?10 ELSE ZIP END, "
                        "Country = CASE WHEN ?11 <> '' THEN ?11 ELSE Country END "
                        "WHERE \"Index\" = ?1"),
          remove(db, "DELETE FROM mailist WHERE \"Index\" = ?1"),
          bounceInfo(db, "SELECT \"Index\", Bounces, LastBounce FROM mailist WHERE Item = ?1 COLLATE NOCASE "
                         "ORDER BY \"Index\" LIMIT 1"),
          countBounce(db, "UPDATE mailist SET LastBounce = ?2, Bounces = ?3 WHERE \"Index\" = ?1"),
          entryOf(db, "SELECT Category, SendRights FROM mailist WHERE \"Index\" = ?1"),
          findAllByItem(
              db, "SELECT \"Index\" FROM mailist WHERE Item = ?1 COLLATE NOCASE ORDER BY \"Index\" LIMIT ?2"),
          findAllByItemGroup(db, "SELECT \"Index\" FROM mailist WHERE Item = ?1 COLLATE NOCASE "
                                 "AND Category = ?2 COLLATE NOCASE ORDER BY \"Index\" LIMIT ?3"),
          changeItem(db, "UPDATE mailist SET Item = ?2 WHERE \"Index\" = ?1") {}

    // The connection all the statements were prepared on; nothing in this struct closes it.
    sqlite3 *handle;
    // Parameters are positional: ?1 is the address or the Index in every statement. findAllByItem
    // takes its row limit as ?2, and findAllByItemGroup takes it as ?3, after the group.
    Statement findByItem, findByItemGroup, insert, insertPlain, updateOld, remove, bounceInfo, countBounce,
        entryOf, findAllByItem, findAllByItemGroup, changeItem;
};

} // namespace orv::listdb
