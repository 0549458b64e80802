-- The stored procedures of the embedded database. SQLite has none of its own, so they are kept
-- here as data, and the suite's SQLite driver runs one when a statement or command names it
-- ({call name(?)}, {? = call name(?, ?)}). A procedure is added the way one is on a server:
-- by adding its rows. Safe to run again: the suite's own procedures are written anew.
--
-- ProcedureParameters: the parameters in call order. The return value, when the procedure
-- has one, is Position 0 with Direction 'return'; the others count from 1. A call's markers
-- stand in this order.
--
-- ProcedureStatements: the statements in the order they run. A named marker @name in a
-- statement takes the value of the parameter of that name, and @ROWCOUNT the number of rows
-- the statement before produced (read, changed, or set). Kind says what a statement is for:
--   rows  its rows are the procedure's result set, streamed to the caller; the statements
--         after it run once the caller has read (or dropped) the rest of the rows
--   set   its one row assigns the output parameters (and RETURN_VALUE, the return value)
--         named by its columns; no row leaves them as they were
--   run   it runs for its effect
CREATE TABLE IF NOT EXISTS Procedures (
    ProcedureName varchar(128) NOT NULL PRIMARY KEY COLLATE NOCASE
);

CREATE TABLE IF NOT EXISTS ProcedureParameters (
    ProcedureName varchar(128) NOT NULL COLLATE NOCASE
                  REFERENCES Procedures (ProcedureName) ON DELETE CASCADE,
    Position      integer      NOT NULL CHECK (Position >= 0),
    ParameterName varchar(128) NOT NULL COLLATE NOCASE CHECK (ParameterName <> 'ROWCOUNT'),
    DataType      varchar(7)   NOT NULL CHECK (DataType IN ('integer', 'bit', 'varchar')),
    Direction     varchar(6)   NOT NULL CHECK (Direction IN ('input', 'output', 'return')),
    CHECK ((Position = 0) = (Direction = 'return')),
    PRIMARY KEY (ProcedureName, Position),
    UNIQUE (ProcedureName, ParameterName)
);

CREATE TABLE IF NOT EXISTS ProcedureStatements (
    ProcedureName varchar(128) NOT NULL COLLATE NOCASE
                  REFERENCES Procedures (ProcedureName) ON DELETE CASCADE,
    Step          integer      NOT NULL,
    Kind          varchar(4)   NOT NULL CHECK (Kind IN ('rows', 'set', 'run')),
    StatementText text         NOT NULL,
    PRIMARY KEY (ProcedureName, Step)
);

DELETE FROM Procedures
WHERE ProcedureName IN ('GetTitleAuthorList', 'GetAuthorTitleList', 'AuthorTitleByRoyalty', 'spStates',
                        'sp_password');

INSERT INTO Procedures (ProcedureName) VALUES
    ('GetTitleAuthorList'), ('GetAuthorTitleList'), ('AuthorTitleByRoyalty'), ('spStates'),
    ('sp_password');

-- Every title with its authors; the rows of one title adjacent, its authors in their order.
INSERT INTO ProcedureStatements (ProcedureName, Step, Kind, StatementText) VALUES
    ('GetTitleAuthorList', 1, 'rows',
     'SELECT t.title, a.au_lname, a.au_fname
      FROM titles t JOIN titleauthor ta ON ta.title_id = t.title_id
                    JOIN authors a ON a.au_id = ta.au_id
      ORDER BY t.title, t.title_id, ta.au_ord, a.au_id');

-- Every author with his or her titles; the rows of one author adjacent, and those of
-- authors with the same name next to each other.
INSERT INTO ProcedureStatements (ProcedureName, Step, Kind, StatementText) VALUES
    ('GetAuthorTitleList', 1, 'rows',
     'SELECT a.au_lname, a.au_fname, t.title
      FROM authors a JOIN titleauthor ta ON ta.au_id = a.au_id
                     JOIN titles t ON t.title_id = ta.title_id
      ORDER BY a.au_lname, a.au_fname, a.au_id, t.title, t.title_id');

-- The authors and titles at one royalty percentage; numrows is the number of rows the query
-- produced, and the return value whether there were any.
INSERT INTO ProcedureParameters (ProcedureName, Position, ParameterName, DataType, Direction) VALUES
    ('AuthorTitleByRoyalty', 0, 'RETURN_VALUE', 'bit', 'return'),
    ('AuthorTitleByRoyalty', 1, 'percentage', 'integer', 'input'),
    ('AuthorTitleByRoyalty', 2, 'numrows', 'integer', 'output');
INSERT INTO ProcedureStatements (ProcedureName, Step, Kind, StatementText) VALUES
    ('AuthorTitleByRoyalty', 1, 'rows',
     'SELECT a.au_lname, a.au_fname, t.title
      FROM titleauthor ta JOIN authors a ON a.au_id = ta.au_id
                          JOIN titles t ON t.title_id = ta.title_id
      WHERE ta.royaltyper = @percentage
      ORDER BY a.au_lname, a.au_fname, t.title'),
    ('AuthorTitleByRoyalty', 2, 'set',
     'SELECT @ROWCOUNT AS numrows, @ROWCOUNT > 0 AS RETURN_VALUE');

-- The state codes, in order.
INSERT INTO ProcedureStatements (ProcedureName, Step, Kind, StatementText) VALUES
    ('spStates', 1, 'rows', 'SELECT StateCode FROM States ORDER BY StateCode');

-- The server's system procedure for the password of the calling login: 0 when the old password
-- was right and the new one is set (an empty one: the login needs none from then on), 1 when
-- nothing changed. The function exists on connections the suite opens, bound to their login;
-- it runs only as a statement of its own, as this one is.
INSERT INTO ProcedureParameters (ProcedureName, Position, ParameterName, DataType, Direction) VALUES
    ('sp_password', 0, 'RETURN_VALUE', 'integer', 'return'),
    ('sp_password', 1, 'old', 'varchar', 'input'),
    ('sp_password', 2, 'new', 'varchar', 'input');
INSERT INTO ProcedureStatements (ProcedureName, Step, Kind, StatementText) VALUES
    ('sp_password', 1, 'set', 'SELECT pubs_change_password(@old, @new) AS RETURN_VALUE');
