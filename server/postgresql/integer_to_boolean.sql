-- Lets an integer be written into a boolean column: 1 or any other non-zero number as true, 0
-- as false. SQL Server's bit column and the embedded database take 1 and 0, and statements
-- written for them (INSERT ... contract VALUES (1)) then work here too. It makes the
-- built-in cast from integer to boolean usable in assignments; comparisons are not affected.
-- pg_cast belongs to each database, so this changes only the database it runs in. It needs a
-- superuser, and neither a dump nor an upgrade carries it: run it again after either.
UPDATE pg_catalog.pg_cast SET castcontext = 'a'
WHERE castsource = 'integer'::regtype AND casttarget = 'boolean'::regtype AND castcontext <> 'a';
