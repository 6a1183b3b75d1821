// tdg: runs fill projects against a database from the command line.
#include "Commands.h"
#include "Options.h"

#include "base/SysUtils.h"
#include "kvl3_db/Drivers.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

const char* kUsage =
    R"(Usage: tdg COMMAND [OPTIONS]

Fills the tables of an SQL database with generated rows.

Commands:
  demo  [--db FILE | --connect URI] [--rows N] [--seed N] [--log-dir DIR] [--insert]
        Creates an SQLite demo database (default tdg-demo.sqlite) of related tables
        (customers, addresses, products, orders, order_lines, reviews), fills it with
        guessed settings (order_lines gets N rows, default 10000, the others fewer) and
        prints a summary per table. With --connect the six tables are dropped and
        created anew in that database.
  init  --connect URI -o FILE.tdg [--rows N]
        Reads the schema and writes a project file that fills every table with N rows
        (default 1000) with the settings guessed below, tables in foreign-key order.
        BLOB columns take the files of FILE-blobs beside it, where init writes samples.
  fill  --connect URI --project FILE.tdg [--only T1,T2] [--rows N] [--seed N]
        [--log-dir DIR] [--no-check] [--insert]
        Checks the project (see check), then fills its tables in project order. --only
        fills just the named tables, --rows gives each the same number of rows.
        On PostgreSQL rows go through COPY in batches, a refused batch again row by row;
        --insert (or INSERT_ONLY="1" on the project file's root) sends every row as an
        INSERT.
        A progress bar on a terminal, plain lines otherwise; Ctrl-C stops after the row
        in progress, commits and reports what landed.
  order --connect URI --project FILE.tdg [--method plan|all|fill|options] [-o FILE.tdg]
        Puts referenced tables before the tables that reference them. plan (the default)
        orders all tables by the fill plan below; all, fill and options use the older
        rule on all tables, only those to fill, or those to fill or with settings.
        Writes the project back (or to -o).
  check --connect URI --project FILE.tdg [--only T1,T2] [--rows N]
        Before any row is written: unique or key columns whose range, list or file holds
        fewer values than rows, NOT NULL columns with a NULL share, referenced tables that
        are empty and not filled before, fixed values longer than the column, missing
        value or BLOB files. One line per finding; errors give exit status 1.

Connection strings (--connect):
  sqlite:PATH  or just PATH                         an SQLite database file
  postgresql://USER:PASSWORD@HOST:PORT/DB           a PostgreSQL server
  firebird:/PATH/DB.fdb?user=U&password=P           a local Firebird database file
  firebird://HOST:PORT/PATH/DB.fdb?user=U&password=P   a Firebird server
  mariadb://USER:PASSWORD@HOST:PORT/DB              a MariaDB or MySQL server (also mysql://)

Options:
  --seed N        seeds the random generator: the same project and seed give the same
                  values on the same engine
  --log-dir DIR   where the error log of each table (TABLE.log) goes (default: .)
  --help          this text

Settings init and demo guess: single-column integer keys count up from 1; foreign-key
columns take random values of the referenced column; a column's name, in any spelling
(FirstName, "first name", billing_first_name), says what it holds: first, last and full
names, e-mail addresses (different in a unique column), phone numbers, streets, cities,
states, postal codes, countries and country codes, companies, job titles, titles and
descriptions, user names, codes, web addresses, GUIDs, prices and amounts (positive, two
decimals), quantities (1 to 10), years, ratings (1 to 5), birth dates (ages 18 to 90) and
created or updated dates (recent years); other text columns get random characters (5 to
20), other integers 1 to 1000 (small integers 1 to 5), reals 1 to 1000, dates 2015 to 2025,
Booleans random ones; PostgreSQL JSON columns small JSON documents. Enum labels, CHECK
constraints (IN lists, BETWEEN, comparisons with constants, lengths), domain checks and
partition bounds narrow these; texts are cut to the column's length, numbers kept within
the type. Nullable columns get 5% NULLs; computed, identity and BLOB columns are left out.

Fill plan (init, order): parents come before the tables that reference them. A key of a
table to itself takes rows the run has already inserted (a nullable one leaves the first
row NULL). A cycle of keys is broken at a nullable key: it is inserted NULL and set by
UPDATE once the referenced table has its rows. The columns of a composite key take the
values of one referenced row; a primary or unique key made of foreign keys gets each
combination once. A cycle of NOT NULL keys is an error of check.

Exit status: 0 every table ran to its end (failed rows are logged and counted); 1 a table
could not run or the check found errors; 2 bad arguments, a bad connection string, an
unreachable server or a wrong password; 130 stopped by Ctrl-C.

Environment: TDG_DATA_DIR names the folder of the word-list archives.
)";

using TCommand = int (*)(const TOptions&);

const std::map<std::string, TCommand>& commands() {
    static const std::map<std::string, TCommand> all = {{"demo", DemoCommand},
                                                        {"init", InitCommand},
                                                        {"fill", FillCommand},
                                                        {"order", OrderCommand},
                                                        {"check", CheckCommand}};
    return all;
}

int run(const std::vector<std::string>& args) {
    TOptions o = TOptions::Parse(args);
    if (o.Help()) {
        std::cout << kUsage;
        return exitOk;
    }
    if (o.Command().empty()) {
        std::cerr << kUsage;
        return exitUsage;
    }
    auto command = commands().find(o.Command());
    if (command == commands().end())
        throw EUsageError("unknown command \"" + o.Command() + "\" (see tdg --help)");
    return command->second(o);
}

} // namespace

int main(int argc, char** argv) {
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang) lang = std::getenv("LANG");
    kvl::SetFormatSettings(kvl::LocaleFormatSettings(lang ? lang : "C"));
    kvl::KVL_RegisterStandardDrivers();
    try {
        return run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EUsageError& e) {
        std::cerr << "tdg: " << OneLine(e.what()) << "\n";
        return exitUsage;
    } catch (const std::exception& e) {
        std::cerr << "tdg: " << OneLine(e.what()) << "\n";
        return exitFailed;
    }
}
