-- The password procedure of a pubs database: sp_password(old, new) changes the password of the
-- login that calls it and returns 0; it returns 1 and changes nothing when the old password is
-- wrong, the new one is empty, or the new one is a text that clients would not hash as it stands
-- (see pubs_password_forms).
--
-- Run by a superuser in the pubs database; running it again replaces what it made. The function
-- runs as pubs_password_keeper, a role that cannot log in, so the caller needs no right of its
-- own. The old password is checked by deriving the stored SCRAM-SHA-256 verifier again from it
-- (RFC 5802 and 7677: PBKDF2-HMAC-SHA-256 with the stored salt and iteration count, then the
-- client and server keys), and the new one is stored as a verifier made here with a fresh salt,
-- so no statement ever holds a password in clear. The call's own values are bound parameters;
-- the database is set not to write bound values into the server's log, so that a statement log
-- (log_statement = all) holds neither password either.

CREATE EXTENSION IF NOT EXISTS pgcrypto SCHEMA public;

DO $install$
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
    -- The functions below find pgcrypto, wherever it was installed, after the system catalog and
    -- before nothing else: SET search_path FROM CURRENT keeps this path for them.
    PERFORM pg_catalog.set_config('search_path',
                                  pg_catalog.format('pg_catalog, %I, pg_temp', n.nspname), false)
        FROM pg_catalog.pg_extension e JOIN pg_catalog.pg_namespace n ON n.oid = e.extnamespace
        WHERE e.extname = 'pgcrypto';
END
$install$;

GRANT SELECT (rolname, rolpassword, rolsuper) ON pg_catalog.pg_authid TO pubs_password_keeper;

-- The stored and server keys of a SCRAM-SHA-256 verifier for `password` (its bytes as hashed).
CREATE OR REPLACE FUNCTION public.pubs_scram_keys(password bytea, salt bytea, iterations integer,
                                                  OUT stored_key bytea, OUT server_key bytea)
LANGUAGE plpgsql IMMUTABLE STRICT
SET search_path FROM CURRENT
AS $$
DECLARE
    block bytea := hmac(salt || decode('00000001', 'hex'), password, 'sha256');
    accumulated bit(256) := ('x' || encode(block, 'hex'))::bit(256);
    salted bytea;
BEGIN
    FOR i IN 2..iterations LOOP
        block := hmac(block, password, 'sha256');
        accumulated := accumulated # ('x' || encode(block, 'hex'))::bit(256);
    END LOOP;
    SELECT decode(string_agg(lpad(to_hex(substring(accumulated FROM 1 + 64 * k FOR 64)::bigint), 16, '0'),
                             '' ORDER BY k), 'hex')
        INTO salted FROM generate_series(0, 3) AS k;
    stored_key := digest(hmac(convert_to('Client Key', 'UTF8'), salted, 'sha256'), 'sha256');
    server_key := hmac(convert_to('Server Key', 'UTF8'), salted, 'sha256');
END
$$;

-- The byte forms of `password` a client may have hashed: its UTF-8 bytes, and when SASLprep
-- (RFC 4013) changes them, the prepared form too. A client hashes the prepared form unless
-- SASLprep refuses the text (a prohibited or unassigned character), and then the bytes as they
-- stand; only the stored verifier tells which. Texts of ASCII characters only are never changed.
CREATE OR REPLACE FUNCTION public.pubs_password_forms(password text)
RETURNS bytea[]
LANGUAGE sql STABLE STRICT
SET search_path FROM CURRENT
AS $$
    SELECT CASE
        WHEN octet_length(convert_to(password, 'UTF8')) = length(password)
             OR getdatabaseencoding() <> 'UTF8'
            THEN ARRAY[convert_to(password, 'UTF8')]
        -- Spaces other than U+0020 become U+0020, the characters commonly mapped to nothing go,
        -- then NFKC.
        ELSE ARRAY[convert_to(password, 'UTF8'),
                   convert_to(normalize(regexp_replace(regexp_replace(password,
                       '[\u00A0\u1680\u2000-\u200B\u202F\u205F\u3000]', ' ', 'g'),
                       '[\u00AD\u034F\u1806\u180B-\u180D\u200C\u200D\u2060\uFE00-\uFE0F\uFEFF]', '', 'g'),
                       NFKC), 'UTF8')]
    END
$$;

CREATE OR REPLACE FUNCTION public.sp_password(old_password text, new_password text)
RETURNS integer
LANGUAGE plpgsql
SECURITY DEFINER
SET search_path FROM CURRENT
AS $$
DECLARE
    login record;
    verifier text[];
    forms bytea[];
    salt bytea;
    keys record;
BEGIN
    SELECT rolpassword, rolsuper INTO login FROM pg_authid WHERE rolname = session_user;
    IF login.rolsuper AND NOT (SELECT rolsuper FROM pg_authid WHERE rolname = current_user) THEN
        RAISE EXCEPTION 'sp_password cannot change the password of a superuser login.'
            USING ERRCODE = 'insufficient_privilege',
                  HINT = 'A superuser changes it with ALTER ROLE ... PASSWORD.';
    END IF;

    verifier := regexp_match(login.rolpassword,
                             '^SCRAM-SHA-256\$([1-9][0-9]*):([A-Za-z0-9+/=]+)\$([A-Za-z0-9+/=]+):[A-Za-z0-9+/=]+$');
    IF verifier IS NULL OR NOT EXISTS (
           SELECT FROM unnest(pubs_password_forms(coalesce(old_password, ''))) AS form
           WHERE (pubs_scram_keys(form, decode(verifier[2], 'base64'), verifier[1]::integer)).stored_key
                 = decode(verifier[3], 'base64')) THEN
        RETURN 1;
    END IF;

    -- A login cannot log in with an empty password, and a new password must be one that every
    -- client hashes as the verifier made here: one SASLprep leaves as it is.
    forms := pubs_password_forms(new_password);
    IF new_password IS NULL OR new_password = '' OR forms[1] <> forms[cardinality(forms)] THEN
        RETURN 1;
    END IF;

    salt := gen_random_bytes(16);
    keys := pubs_scram_keys(forms[1], salt, 4096);
    BEGIN
        EXECUTE format('ALTER ROLE %I PASSWORD %L', session_user,
                       format('SCRAM-SHA-256$4096:%s$%s:%s', encode(salt, 'base64'),
                              encode(keys.stored_key, 'base64'), encode(keys.server_key, 'base64')));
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

RESET search_path;
