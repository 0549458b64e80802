-- The stored procedures of pubs on a PostgreSQL server, with the names, parameters and results
-- of the embedded database's. Programs call them with ODBC call escapes ({call spStates}),
-- which the ODBC driver turns into SELECT * FROM spStates(). Safe to run again.

-- Every title with its authors; the rows of one title adjacent, its authors in their order.
CREATE OR REPLACE FUNCTION GetTitleAuthorList()
RETURNS TABLE (title varchar, au_lname varchar, au_fname varchar)
LANGUAGE sql STABLE AS $$
    SELECT t.title, a.au_lname, a.au_fname
    FROM titles t JOIN titleauthor ta ON ta.title_id = t.title_id
                  JOIN authors a ON a.au_id = ta.au_id
    ORDER BY t.title, t.title_id, ta.au_ord, a.au_id
$$;

-- Every author with his or her titles; the rows of one author adjacent, and those of authors
-- with the same name next to each other.
CREATE OR REPLACE FUNCTION GetAuthorTitleList()
RETURNS TABLE (au_lname varchar, au_fname varchar, title varchar)
LANGUAGE sql STABLE AS $$
    SELECT a.au_lname, a.au_fname, t.title
    FROM authors a JOIN titleauthor ta ON ta.au_id = a.au_id
                   JOIN titles t ON t.title_id = ta.title_id
    ORDER BY a.au_lname, a.au_fname, a.au_id, t.title, t.title_id
$$;

-- The authors and titles at one royalty percentage, with the number of rows the query produced
-- (numrows) and whether there were any (the return value).
--
-- A function cannot return rows and scalar results at once, so the rows come through the
-- cursor named by `result`, opened here, and the scalars are the function's one row: the
-- return value first, then the output parameters, as the ODBC call escape expects them. The
-- suite's ODBC provider recognises a function whose last argument is a refcursor and reads
-- both in one round trip (SELECT ...; FETCH ALL ...; CLOSE ...). By hand:
--
--   BEGIN;
--   SELECT * FROM AuthorTitleByRoyalty(40, 'works');   -- return_value, numrows
--   FETCH ALL FROM works;                              -- au_lname, au_fname, title
--   COMMIT;
CREATE OR REPLACE FUNCTION AuthorTitleByRoyalty(percentage integer, result refcursor,
                                                OUT return_value boolean, OUT numrows integer)
LANGUAGE plpgsql AS $$
BEGIN
    OPEN result SCROLL FOR
        SELECT a.au_lname, a.au_fname, t.title
        FROM titleauthor ta JOIN authors a ON a.au_id = ta.au_id
                            JOIN titles t ON t.title_id = ta.title_id
        WHERE ta.royaltyper = percentage
        ORDER BY a.au_lname, a.au_fname, t.title;
    -- The query runs once: moving to its end counts its rows, and the cursor goes back to the
    -- start for the caller.
    MOVE FORWARD ALL FROM result;
    GET DIAGNOSTICS numrows = ROW_COUNT;
    MOVE ABSOLUTE 0 FROM result;
    return_value := numrows > 0;
END
$$;

-- The state codes, in order.
CREATE OR REPLACE FUNCTION spStates()
RETURNS TABLE (StateCode varchar)
LANGUAGE sql STABLE AS $$
    SELECT s.StateCode FROM States s ORDER BY s.StateCode
$$;
