-- The password procedure of a pubs database: sp_password(old, new) changes the password of the
-- login that calls it and returns 0; it returns 1 and changes nothing when the old password is
-- wrong, the new one is empty, or the new one is a text that clients would not hash as it stands
-- (see pubs_password.forms).
--
-- Run by a superuser in the pubs database, in one transaction; running it again replaces what it
-- made, and upgrades a database that an earlier version set up. The function runs as
-- pubs_password_keeper, a role that cannot log in, so the caller needs no right of its own. The
-- old password is checked by deriving the stored SCRAM-SHA-256 verifier again from it (RFC 5802
-- and 7677: PBKDF2-HMAC-SHA-256 with the stored salt and iteration count, then the client and
-- server keys), and the new one is stored as a verifier made here with a fresh salt, so no
-- statement ever holds a password in clear. The call's own values are bound parameters; the
-- database is set not to write bound values into the server's log, so that a statement log
-- (log_statement = all) holds neither password either.
--
-- Whoever may create objects in a schema on the keeper's path could have the keeper run code of
-- theirs (a function that matches a call better than the system catalog's), and the database's
-- owner owns the schema public. So every function the keeper runs has the path pg_catalog,
-- pg_temp (pg_temp is never searched for functions or operators), names what it calls with its
-- schema, and keeps its helpers in the schema pubs_password, which belongs to the cluster's
-- bootstrap superuser and in which no one else may create anything. They are built on the
-- system catalog alone (sha256, gen_random_uuid), not on an extension that may live in public.
-- This script itself runs on that path too.

SET search_path = pg_catalog, pg_temp;

DO $install$
DECLARE
    holder name;
    grantee_name text;
BEGIN
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'pubs_password_keeper') THEN
        CREATE ROLE pubs_password_keeper NOLOGIN;
    END IF;
    -- From PostgreSQL 16 on, CREATEROLE changes only the passwords of roles it administers.
    IF pg_catalog.current_setting('server_version_num')::integer < 160000 THEN
        ALTER ROLE pubs_password_keeper CREATEROLE;
    ELSE
        ALTER ROLE pubs_password_keeper SUPERUSER;
    END IF;
    EXECUTE pg_catalog.format('ALTER DATABASE %I SET log_parameter_max_length = 0',
                              pg_catalog.current_database());

    -- A schema of that name that a login made may hold anything that login put there.
    SELECT r.rolname INTO holder
        FROM pg_catalog.pg_namespace n JOIN pg_catalog.pg_roles r ON r.oid = n.nspowner
        WHERE n.nspname = 'pubs_password' AND NOT r.rolsuper;
    IF holder IS NOT NULL THEN
        RAISE EXCEPTION 'The schema pubs_password belongs to the login %, not to a superuser, and '
                        'the password procedure keeps its helpers there: drop or rename that schema, '
                        'then install the procedure again.', holder
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    CREATE SCHEMA IF NOT EXISTS pubs_password;
    -- The bootstrap superuser (the role that made the cluster) cannot stop being one.
    EXECUTE pg_catalog.format('ALTER SCHEMA pubs_password OWNER TO %I',
                              (SELECT rolname FROM pg_catalog.pg_roles WHERE oid = 10));
    FOR grantee_name IN
        SELECT DISTINCT CASE WHEN a.grantee = 0 THEN 'public' ELSE pg_catalog.quote_ident(r.rolname) END
        FROM pg_catalog.pg_namespace n CROSS JOIN LATERAL pg_catalog.aclexplode(n.nspacl) a
             LEFT JOIN pg_catalog.pg_roles r ON r.oid = a.grantee
        WHERE n.nspname = 'pubs_password' AND a.grantee <> n.nspowner
    LOOP
        EXECUTE 'REVOKE ALL ON SCHEMA pubs_password FROM ' || grantee_name || ' CASCADE';
    END LOOP;
    GRANT USAGE ON SCHEMA pubs_password TO pubs_password_keeper;
END
$install$;

GRANT SELECT (rolname, rolpassword, rolsuper) ON pg_catalog.pg_authid TO pubs_password_keeper;

-- The helpers an earlier version kept in public, and the extension it used there, which stays:
-- other programs may use it.
DROP FUNCTION IF EXISTS public.pubs_scram_keys(bytea, bytea, integer);
DROP FUNCTION IF EXISTS public.pubs_password_forms(text);

-- Dropped and made again rather than replaced, so that a function of the same name that someone
-- else made there before is gone, not kept with its owner.
DROP FUNCTION IF EXISTS pubs_password.hmac_pads(bytea);
DROP FUNCTION IF EXISTS pubs_password.scram_keys(bytea, bytea, integer);
DROP FUNCTION IF EXISTS pubs_password.forms(text);

-- The inner and outer keys of HMAC-SHA-256 (RFC 2104) for `key`: the key, hashed when longer
-- than a block, padded to the block and XORed with 0x36 and with 0x5c bytes.
CREATE FUNCTION pubs_password.hmac_pads(key bytea, OUT inner_pad bytea, OUT outer_pad bytea)
LANGUAGE plpgsql IMMUTABLE STRICT
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    block_key bytea := CASE WHEN pg_catalog.octet_length(key) > 64 THEN pg_catalog.sha256(key) ELSE key END;
BEGIN
    inner_pad := pg_catalog.decode(pg_catalog.repeat('36', 64), 'hex');
    outer_pad := pg_catalog.decode(pg_catalog.repeat('5c', 64), 'hex');
    FOR i IN 0 .. pg_catalog.octet_length(block_key) - 1 LOOP
        inner_pad := pg_catalog.set_byte(inner_pad, i, pg_catalog.get_byte(block_key, i) # 54);
        outer_pad := pg_catalog.set_byte(outer_pad, i, pg_catalog.get_byte(block_key, i) # 92);
    END LOOP;
END
$$;

-- The stored and server keys of a SCRAM-SHA-256 verifier for `password` (its bytes as hashed).
-- HMAC(K, m) is sha256(outer_pad || sha256(inner_pad || m)); the password's pads are made once
-- for all rounds.
CREATE FUNCTION pubs_password.scram_keys(password bytea, salt bytea, iterations integer,
                                         OUT stored_key bytea, OUT server_key bytea)
LANGUAGE plpgsql IMMUTABLE STRICT
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    pads record := pubs_password.hmac_pads(password);
    inner_pad bytea := pads.inner_pad;
    outer_pad bytea := pads.outer_pad;
    block bytea := pg_catalog.sha256(outer_pad || pg_catalog.sha256(inner_pad || salt || '\x00000001'::bytea));
    accumulated bit(256) := ('x' || pg_catalog.encode(block, 'hex'))::bit(256);
    salted bytea;
BEGIN
    FOR i IN 2..iterations LOOP
        block := pg_catalog.sha256(outer_pad || pg_catalog.sha256(inner_pad || block));
        accumulated := accumulated # ('x' || pg_catalog.encode(block, 'hex'))::bit(256);
    END LOOP;
    SELECT pg_catalog.decode(pg_catalog.string_agg(
               pg_catalog.lpad(pg_catalog.to_hex(pg_catalog.substring(accumulated, 1 + 64 * k, 64)::bigint), 16, '0'),
               '' ORDER BY k), 'hex')
        INTO salted FROM pg_catalog.generate_series(0, 3) AS k;
    pads := pubs_password.hmac_pads(salted);
    stored_key := pg_catalog.sha256(pg_catalog.sha256(pads.outer_pad || pg_catalog.sha256(pads.inner_pad || 'Client Key'::bytea)));
    server_key := pg_catalog.sha256(pads.outer_pad || pg_catalog.sha256(pads.inner_pad || 'Server Key'::bytea));
END
$$;

-- The byte forms of `password` a client may have hashed: its UTF-8 bytes, and when SASLprep
-- (RFC 4013) changes them, the prepared form too. A client hashes the prepared form unless
-- SASLprep refuses the text (a prohibited or unassigned character), and then the bytes as they
-- stand; only the stored verifier tells which. Texts of ASCII characters only are never changed.
CREATE FUNCTION pubs_password.forms(password text)
RETURNS bytea[]
LANGUAGE sql STABLE STRICT
SET search_path = pg_catalog, pg_temp
AS $$
    SELECT CASE
        WHEN pg_catalog.octet_length(pg_catalog.convert_to(password, 'UTF8')) = pg_catalog.length(password)
             OR pg_catalog.getdatabaseencoding() <> 'UTF8'
            THEN ARRAY[pg_catalog.convert_to(password, 'UTF8')]
        -- Spaces other than U+0020 become U+0020, the characters commonly mapped to nothing go,
        -- then NFKC.
        ELSE ARRAY[pg_catalog.convert_to(password, 'UTF8'),
                   pg_catalog.convert_to(normalize(pg_catalog.regexp_replace(pg_catalog.regexp_replace(password,
                       '[\u00A0\u1680\u2000-\u200B\u202F\u205F\u3000]', ' ', 'g'),
                       '[\u00AD\u034F\u1806\u180B-\u180D\u200C\u200D\u2060\uFE00-\uFE0F\uFEFF]', '', 'g'),
                       NFKC), 'UTF8')]
    END
$$;

-- In public, where clients call it by its bare name.
CREATE OR REPLACE FUNCTION public.sp_password(old_password text, new_password text)
RETURNS integer
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    login record;
    verifier text[];
    forms bytea[];
    salt bytea;
    keys record;
BEGIN
    SELECT rolpassword, rolsuper INTO login FROM pg_catalog.pg_authid WHERE rolname = session_user;
    IF login.rolsuper AND NOT (SELECT rolsuper FROM pg_catalog.pg_authid WHERE rolname = current_user) THEN
        RAISE EXCEPTION 'sp_password cannot change the password of a superuser login.'
            USING ERRCODE = 'insufficient_privilege',
                  HINT = 'A superuser changes it with ALTER ROLE ... PASSWORD.';
    END IF;

    verifier := pg_catalog.regexp_match(login.rolpassword,
                             '^SCRAM-SHA-256\$([1-9][0-9]*):([A-Za-z0-9+/=]+)\$([A-Za-z0-9+/=]+):[A-Za-z0-9+/=]+$');
    IF verifier IS NULL OR NOT EXISTS (
           SELECT FROM pg_catalog.unnest(pubs_password.forms(coalesce(old_password, ''))) AS form
           WHERE (pubs_password.scram_keys(form, pg_catalog.decode(verifier[2], 'base64'), verifier[1]::integer)).stored_key
                 = pg_catalog.decode(verifier[3], 'base64')) THEN
        RETURN 1;
    END IF;

    -- A login cannot log in with an empty password, and a new password must be one that every
    -- client hashes as the verifier made here: one SASLprep leaves as it is.
    forms := pubs_password.forms(new_password);
    IF new_password IS NULL OR new_password = '' OR forms[1] <> forms[pg_catalog.cardinality(forms)] THEN
        RETURN 1;
    END IF;

    -- A version 4 UUID: 122 random bits from the server's strong random source.
    salt := pg_catalog.uuid_send(pg_catalog.gen_random_uuid());
    keys := pubs_password.scram_keys(forms[1], salt, 4096);
    BEGIN
        EXECUTE pg_catalog.format('ALTER ROLE %I PASSWORD %L', session_user,
                                  pg_catalog.format('SCRAM-SHA-256$4096:%s$%s:%s', pg_catalog.encode(salt, 'base64'),
                                                    pg_catalog.encode(keys.stored_key, 'base64'),
                                                    pg_catalog.encode(keys.server_key, 'base64')));
    EXCEPTION WHEN OTHERS THEN
        -- Raised again from here, so that the error's context names this line rather than
        -- repeating the statement with the new verifier in it.
        RAISE EXCEPTION USING ERRCODE = SQLSTATE, MESSAGE = SQLERRM;
    END;
    RETURN 0;
END
$$;

ALTER FUNCTION public.sp_password(text, text) OWNER TO pubs_password_keeper;
GRANT EXECUTE ON FUNCTION public.sp_password(text, text) TO PUBLIC;

DO $owner$
BEGIN
    EXECUTE pg_catalog.format('ALTER FUNCTION pubs_password.hmac_pads(bytea) OWNER TO %1$I;'
                              'ALTER FUNCTION pubs_password.scram_keys(bytea, bytea, integer) OWNER TO %1$I;'
                              'ALTER FUNCTION pubs_password.forms(text) OWNER TO %1$I',
                              (SELECT rolname FROM pg_catalog.pg_roles WHERE oid = 10));
END
$owner$;

RESET search_path;
