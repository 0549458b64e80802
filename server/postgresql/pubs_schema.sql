-- The pubs tables on a PostgreSQL server: the same tables, columns and keys as the embedded
-- database. Names are left unquoted, so they fold to lower case and a program may write them
-- in any case. Texts are varchar, also where the embedded schema says char, so that a value
-- reads back as it was written, without padding, on both. Safe to run again.
CREATE TABLE IF NOT EXISTS authors (
    au_id      varchar(11)   NOT NULL PRIMARY KEY CHECK (au_id <> ''),
    au_lname   varchar(40)   NOT NULL,
    au_fname   varchar(20)   NOT NULL,
    phone      varchar(12)   NOT NULL DEFAULT 'UNKNOWN',
    address    varchar(40),
    city       varchar(20),
    state      varchar(2),
    zip        varchar(5),
    contract   boolean       NOT NULL
);

CREATE TABLE IF NOT EXISTS publishers (
    pub_id     varchar(4)    NOT NULL PRIMARY KEY CHECK (pub_id <> ''),
    pub_name   varchar(40),
    city       varchar(20),
    state      varchar(2),
    country    varchar(30)   DEFAULT 'USA'
);

CREATE TABLE IF NOT EXISTS titles (
    title_id   varchar(6)    NOT NULL PRIMARY KEY CHECK (title_id <> ''),
    title      varchar(80)   NOT NULL,
    type       varchar(12)   NOT NULL DEFAULT 'UNDECIDED',
    pub_id     varchar(4)    REFERENCES publishers (pub_id),
    royalty    integer,
    ytd_sales  integer,
    pubdate    varchar(10)   NOT NULL
);

CREATE TABLE IF NOT EXISTS titleauthor (
    au_id      varchar(11)   NOT NULL REFERENCES authors (au_id),
    title_id   varchar(6)    NOT NULL REFERENCES titles (title_id),
    au_ord     integer,
    royaltyper integer,
    PRIMARY KEY (au_id, title_id)
);

CREATE TABLE IF NOT EXISTS Accounts (
    AccountId  integer       NOT NULL PRIMARY KEY,
    Name       varchar(40)   NOT NULL,
    Balance    numeric(12,2) NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS States (
    StateCode  varchar(2)    NOT NULL PRIMARY KEY CHECK (length(StateCode) = 2),
    StateName  varchar(30)   NOT NULL
);
