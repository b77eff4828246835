// Placeholder until the first editor unit lands; remove it then.
