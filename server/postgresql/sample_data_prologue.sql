-- Run before the embedded database's sample data, in the same session. That file writes
-- account balances in cents, as the embedded database keeps them; a temporary Accounts table
-- (searched before the real one) takes those rows so the epilogue can convert them.
CREATE TEMPORARY TABLE IF NOT EXISTS Accounts (
    AccountId integer     NOT NULL PRIMARY KEY,
    Name      varchar(40) NOT NULL,
    Balance   bigint      NOT NULL
);
