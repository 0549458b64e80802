-- Run after the embedded database's sample data: moves the staged accounts into the real
-- table, cents turned into an exact numeric amount.
INSERT INTO public.Accounts (AccountId, Name, Balance)
    SELECT AccountId, Name, (Balance::numeric / 100)::numeric(12,2) FROM pg_temp.Accounts
ON CONFLICT DO NOTHING;
DROP TABLE pg_temp.Accounts;
