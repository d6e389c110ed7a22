#!/usr/bin/env python3
"""Writes a demo rank history (three keywords, three weeks, with the result
pages each run loaded and two competitors) for screenshots:
   scripts/history_demo.py FILE"""
import datetime
import os
import random
import sqlite3
import sys

path = sys.argv[1]
os.makedirs(os.path.dirname(path), exist_ok=True)
db = sqlite3.connect(path)
# Schema 3, as the program wrote it; the program brings it up to date when it opens it.
db.executescript("""
CREATE TABLE results (id INTEGER PRIMARY KEY, time TEXT NOT NULL, domain TEXT NOT NULL, keyword TEXT NOT NULL,
  outcome TEXT NOT NULL, page INTEGER NOT NULL DEFAULT 0, position INTEGER NOT NULL DEFAULT 0,
  link TEXT NOT NULL DEFAULT '', language TEXT NOT NULL DEFAULT 'de', page_limit INTEGER NOT NULL DEFAULT 0,
  overall INTEGER NOT NULL DEFAULT 0);
CREATE INDEX results_by_search ON results (domain, keyword, time);
CREATE TABLE result_pages (id INTEGER PRIMARY KEY, result_id INTEGER NOT NULL, seq INTEGER NOT NULL,
  page INTEGER NOT NULL, features TEXT NOT NULL DEFAULT '', results TEXT NOT NULL DEFAULT '');
CREATE INDEX result_pages_by_result ON result_pages (result_id, seq);
CREATE TABLE result_texts (id INTEGER PRIMARY KEY, key INTEGER NOT NULL, host TEXT NOT NULL, link TEXT NOT NULL,
  title TEXT NOT NULL);
CREATE INDEX result_texts_by_key ON result_texts (key);
CREATE TABLE competitors (domain TEXT NOT NULL, n INTEGER NOT NULL, competitor TEXT NOT NULL,
  PRIMARY KEY (domain, n));
PRAGMA user_version=3;
""")
for n, competitor in enumerate(["rival.example", "schuhhaus.example"]):
    db.execute("INSERT INTO competitors (domain, n, competitor) VALUES ('myshop.example', ?, ?)", (n, competitor))
start = datetime.datetime(2026, 11, 25, 7, 0, tzinfo=datetime.timezone.utc)
places = {
    "shoes": [14, 12, 12, 9, 7, 6, 4, 4, 3, 2],
    "red shoes": [31, 28, 27, None, 24, 21, 18, 17, 13, 11],
    "blue shoes": [None, None, 48, 44, 45, 39, 36, 33, 34, 29],
}
rivals = {
    "shoes": {"rival.example": [3, 3, 2, 2, 4, 5, 5, 6, 8, 9], "schuhhaus.example": [8, 9, 9, 11, 10, 12, 14, 13, 16, 15]},
    "red shoes": {"rival.example": [5, 6, 6, 7, 9, 9, 12, 14, 15, 18], "schuhhaus.example": [2, 2, 3, 3, 3, 2, 2, 2, 1, 1]},
    "blue shoes": {"rival.example": [22, 19, 17, 17, 15, 16, 13, 12, 10, 10], "schuhhaus.example": [None] * 10},
}
others = ["zalando.example", "schuh-welt.example", "laufschuhe-test.example", "outdoor-magazin.example",
          "sport-versand.example", "schuhe24.example", "wikipedia.example", "modeblog.example", "testberichte.example",
          "discount-schuhe.example", "bergsport.example", "stadtlauf.example", "fussgesund.example", "preisvergleich.example",
          "trend-mode.example", "kaufberatung.example", "sneaker-news.example", "leder-pflege.example"]
feature_sets = [["adsTop", "peopleAlsoAsk", "featuredSnippet"], ["adsTop", "localPack"], ["peopleAlsoAsk", "carousel"],
                ["adsTop", "adsBottom", "peopleAlsoAsk"], []]
texts = {}


def text_key(link, title, host):
    """The program's key of a result's texts: FNV-1a, each text ended by a zero byte."""
    value = 14695981039346656037
    for text in (link, title, host):
        for byte in text.encode("utf-8") + b"\0":
            value = ((value ^ byte) * 1099511628211) % 2**64
    return value - 2**64 if value >= 2**63 else value


def text_id(host, link, title):
    key = (link, title, host)
    if key not in texts:
        cur = db.execute("INSERT INTO result_texts (key, host, link, title) VALUES (?,?,?,?)",
                         (text_key(link, title, host), host, link, title))
        texts[key] = cur.lastrowid
    return texts[key]


random.seed(7)
for day in range(10):
    when = (start + datetime.timedelta(days=2 * day)).strftime("%Y-%m-%dT%H:%M:%SZ")
    for keyword, series in places.items():
        overall = series[day]
        if overall is None:
            row = (when, "myshop.example", keyword, "not_found", 0, 0, "", "de", 10, 0)
            last_page = 5
        else:
            page, position = (overall - 1) // 10 + 1, (overall - 1) % 10 + 1
            row = (when, "myshop.example", keyword, "found", page, position,
                   "https://myshop.example/" + keyword.replace(" ", "-"), "de", 10, overall)
            last_page = page
        cur = db.execute("INSERT INTO results (time, domain, keyword, outcome, page, position, link, language,"
                         " page_limit, overall) VALUES (?,?,?,?,?,?,?,?,?,?)", row)
        result_id = cur.lastrowid
        fixed = {overall: ("myshop.example", "https://myshop.example/" + keyword.replace(" ", "-"),
                           keyword.title() + " online kaufen | MyShop")} if overall else {}
        for name, where in rivals[keyword].items():
            if where[day]:
                fixed[where[day]] = ("www." + name, f"https://www.{name}/{keyword.replace(' ', '-')}",
                                     f"{keyword.title()} – große Auswahl bei {name.split('.')[0].title()}")
        pool = [h for h in others]
        random.shuffle(pool)
        for p in range(1, last_page + 1):
            features = feature_sets[(p + day + len(keyword)) % len(feature_sets)]
            results = []
            for place in range(1, 11):
                at = (p - 1) * 10 + place
                if at in fixed:
                    host, link, title = fixed[at]
                else:
                    host = pool[(at * 7) % len(pool)]
                    link = f"https://{host}/{keyword.replace(' ', '-')}-{at}"
                    title = f"{keyword.title()}: Ratgeber und Angebote ({host.split('.')[0]})"
                # "place,overall,text" per result, as the program writes them.
                results.append(f"{place},{at},{text_id(host, link, title)}")
            db.execute("INSERT INTO result_pages (result_id, seq, page, features, results) VALUES (?,?,?,?,?)",
                       (result_id, p - 1, p, ",".join(features), " ".join(results)))
db.commit()
