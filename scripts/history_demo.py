#!/usr/bin/env python3
"""Writes a demo rank history (three keywords, three weeks) for screenshots:
   scripts/history_demo.py FILE"""
import datetime
import os
import sqlite3
import sys

path = sys.argv[1]
os.makedirs(os.path.dirname(path), exist_ok=True)
db = sqlite3.connect(path)
db.executescript("""
CREATE TABLE results (id INTEGER PRIMARY KEY, time TEXT NOT NULL, domain TEXT NOT NULL, keyword TEXT NOT NULL,
  outcome TEXT NOT NULL, page INTEGER NOT NULL DEFAULT 0, position INTEGER NOT NULL DEFAULT 0,
  link TEXT NOT NULL DEFAULT '', language TEXT NOT NULL DEFAULT 'de', page_limit INTEGER NOT NULL DEFAULT 0,
  overall INTEGER NOT NULL DEFAULT 0);
CREATE INDEX results_by_search ON results (domain, keyword, time);
PRAGMA user_version=2;
""")
start = datetime.datetime(2026, 11, 25, 7, 0, tzinfo=datetime.timezone.utc)
places = {
    "shoes": [14, 12, 12, 9, 7, 6, 4, 4, 3, 2],
    "red shoes": [31, 28, 27, None, 24, 21, 18, 17, 13, 11],
    "blue shoes": [None, None, 48, 44, 45, 39, 36, 33, 34, 29],
}
for day in range(10):
    when = (start + datetime.timedelta(days=2 * day)).strftime("%Y-%m-%dT%H:%M:%SZ")
    for keyword, series in places.items():
        overall = series[day]
        if overall is None:
            row = (when, "myshop.example", keyword, "not_found", 0, 0, "", "de", 10, 0)
        else:
            page, position = (overall - 1) // 10 + 1, (overall - 1) % 10 + 1
            row = (when, "myshop.example", keyword, "found", page, position,
                   "https://myshop.example/" + keyword.replace(" ", "-"), "de", 10, overall)
        db.execute("INSERT INTO results (time, domain, keyword, outcome, page, position, link, language,"
                   " page_limit, overall) VALUES (?,?,?,?,?,?,?,?,?,?)", row)
db.commit()
