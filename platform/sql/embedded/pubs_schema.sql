-- The pubs database on SQLite. Column lengths are enforced with CHECK constraints, because
-- SQLite ignores declared lengths and a server would refuse a value that is too long.
-- contract is declared bit so that the driver reads it as a Boolean. Balance holds whole cents,
-- declared money_cents so that the driver reads and binds it as an exact amount of money; its
-- range is that of the server's numeric(12,2).
CREATE TABLE IF NOT EXISTS authors (
    au_id    varchar(11) NOT NULL PRIMARY KEY CHECK (length(au_id) BETWEEN 1 AND 11),
    au_lname varchar(40) NOT NULL CHECK (length(au_lname) <= 40),
    au_fname varchar(20) NOT NULL CHECK (length(au_fname) <= 20),
    phone    char(12)    NOT NULL DEFAULT 'UNKNOWN' CHECK (length(phone) <= 12),
    address  varchar(40) CHECK (length(address) <= 40),
    city     varchar(20) CHECK (length(city) <= 20),
    state    char(2)     CHECK (length(state) <= 2),
    zip      char(5)     CHECK (length(zip) <= 5),
    contract bit         NOT NULL CHECK (contract IN (0, 1))
);

CREATE TABLE IF NOT EXISTS publishers (
    pub_id   char(4)     NOT NULL PRIMARY KEY CHECK (length(pub_id) BETWEEN 1 AND 4),
    pub_name varchar(40) CHECK (length(pub_name) <= 40),
    city     varchar(20) CHECK (length(city) <= 20),
    state    char(2)     CHECK (length(state) <= 2),
    country  varchar(30) DEFAULT 'USA' CHECK (length(country) <= 30)
);

CREATE TABLE IF NOT EXISTS titles (
    title_id  varchar(6)  NOT NULL PRIMARY KEY CHECK (length(title_id) BETWEEN 1 AND 6),
    title     varchar(80) NOT NULL CHECK (length(title) <= 80),
    type      char(12)    NOT NULL DEFAULT 'UNDECIDED' CHECK (length(type) <= 12),
    pub_id    char(4)     REFERENCES publishers (pub_id),
    royalty   integer,
    ytd_sales integer,
    pubdate   varchar(10) NOT NULL
);

CREATE TABLE IF NOT EXISTS titleauthor (
    au_id      varchar(11) NOT NULL REFERENCES authors (au_id),
    title_id   varchar(6)  NOT NULL REFERENCES titles (title_id),
    au_ord     integer,
    royaltyper integer,
    PRIMARY KEY (au_id, title_id)
);

CREATE TABLE IF NOT EXISTS Accounts (
    AccountId integer     NOT NULL PRIMARY KEY,
    Name      varchar(40) NOT NULL CHECK (length(Name) <= 40),
    Balance   money_cents NOT NULL DEFAULT 0
              CHECK (typeof(Balance) = 'integer' AND Balance BETWEEN -999999999999 AND 999999999999)
);

CREATE TABLE IF NOT EXISTS States (
    StateCode char(2)     NOT NULL PRIMARY KEY CHECK (length(StateCode) = 2),
    StateName varchar(30) NOT NULL CHECK (length(StateName) <= 30)
);
